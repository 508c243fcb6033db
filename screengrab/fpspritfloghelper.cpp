/*
 * Counts frames under a lock and, once the window is longer than kFpsLogWindowMs, logs the average
 * and the raw count under the tag of the call that ended it.
 */
#include "fpspritfloghelper.h"

#include "logger.h"
#include "pubfunc.h"
#include "screengrabtuning.h"
#include "unicode.h"

#include <mutex>

namespace {

// Only the capture thread counts, but a new capture brings a new thread.
std::mutex g_lock;
uint32_t g_frameCount = 0;
uint32_t g_windowStartMs = 0; // 0 = not started

} // namespace

void FpsPritfLogHelper::_updatePublishFPS(const std::wstring& name)
{
    updateAt(name, static_cast<uint32_t>(pubfunc::getQPCTimeMS()));
}

void FpsPritfLogHelper::updateAt(const std::wstring& name, uint32_t nowMs)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_windowStartMs == 0) {
        g_frameCount = 0;
        g_windowStartMs = nowMs;
        return;
    }
    ++g_frameCount;
    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 10 is 16 ms.
    const uint32_t elapsedMs = nowMs - g_windowStartMs;
    if (elapsedMs > screengrab::tuning::kFpsLogWindowMs) {
        // Widened to 64 bits before multiplying, then truncated: 1800 frames in 60010 ms give 29.
        const uint64_t average = static_cast<uint64_t>(g_frameCount) * 1000u / elapsedMs;
        logInfo("FpsPritfLogHelper::_updatePublishFPS  %s AVG_FPS : %d FPS : %d", kxplat::wideToUtf8(name).c_str(),
                static_cast<int>(average), static_cast<int>(g_frameCount));
        g_frameCount = 0;
        g_windowStartMs = nowMs;
    }
}
