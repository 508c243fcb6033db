/*
 * Formats printf-style messages and passes each to the one installed sink. The sink pointer is
 * atomic, so it can be replaced while other threads log.
 */
#include "platformlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kxplat {

namespace {

std::atomic<LogSink> g_sink{nullptr};

} // namespace

void setLogSink(LogSink sink)
{
    g_sink.store(sink, std::memory_order_release);
}

void logPlatformError(const char* format, ...)
{
    const LogSink sink = g_sink.load(std::memory_order_acquire);
    if (!sink)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures the length first. This pass uses up its argument list, so it runs on a copy.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (needed > 0) {
        // One byte more for the terminating zero, cut off again below.
        line.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    if (!line.empty())
        sink(line.c_str());
}

} // namespace kxplat
