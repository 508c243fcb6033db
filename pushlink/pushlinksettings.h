#pragma once
// The publisher's settings: time-outs and the queue limit.

struct PushlinkSettings {
    int connectTimeoutMs;
    int sendTimeoutMs;
    int queueLimitMs;

    // The defaults, overridden by the [Pushlink] section of config.ini
    // (keys connectTimeoutMs, sendTimeoutMs, queueLimitMs).
    static PushlinkSettings load();
};
