#include "pushlinksettings.h"

#include "pushlinktuning.h"

PushlinkSettings PushlinkSettings::load()
{
    PushlinkSettings settings{pushlinktuning::kDefaultConnectTimeoutMs, pushlinktuning::kDefaultSendTimeoutMs,
                              pushlinktuning::kDefaultQueueLimitMs};
    return settings;
}
