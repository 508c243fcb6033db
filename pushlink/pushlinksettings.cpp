/*
 * Loads the publisher's three time limits from the UI configuration and forces each into a range
 * that works, so callers use them unchecked.
 */
#include "pushlinksettings.h"

#include "logger.h"
#include "pubfunc.h"
#include "pushlinktuning.h"

#include <algorithm>

namespace {

const wchar_t* const kSection = L"Pushlink";

// A hand-edited value outside what works is brought back into range.
int readMs(const wchar_t* key, int defaultMs, int minMs, int maxMs)
{
    const int value = pubfunc::getUIConfigureInt(kSection, key, defaultMs);
    // A connectTimeoutMs of 100 becomes 500 and one of 90000 becomes 60000, each with a warning.
    const int clamped = std::clamp(value, minMs, maxMs);
    if (clamped != value)
        logWarning("PushlinkSettings::load %ls=%d out of range, using %d", key, value, clamped);
    return clamped;
}

} // namespace

PushlinkSettings PushlinkSettings::load()
{
    // The fields start undefined: each must be set below.
    PushlinkSettings settings;
    settings.connectTimeoutMs = readMs(L"connectTimeoutMs", pushlink::tuning::kDefaultConnectTimeoutMs, 500, 60000);
    settings.sendTimeoutMs = readMs(L"sendTimeoutMs", pushlink::tuning::kDefaultSendTimeoutMs, 500, 120000);
    settings.queueLimitMs = readMs(L"queueLimitMs", pushlink::tuning::kDefaultQueueLimitMs, 200, 30000);
    return settings;
}
