#pragma once
// Fixed values of the broadcast facade, each with why it is what it is.

#include <cstddef>
#include <cstdint>

namespace castkit::tuning {

// The settings keep the noise threshold as a positive number; the audio
// engine's gate level is this minus it.
constexpr int kNoiseGateBase = 96;

// Reconnection after a lost link. The link gets this long to come back by
// itself before the application is asked for a new push address...
constexpr int kLinkRetryDelayMs = 3000;
// ...which must come within this time, else the stored address is tried.
constexpr int kNewAddressTimeoutMs = 30000;
// After this many new addresses in one live without a connection that
// holds, publishing is given up.
constexpr int kMaxReconnectAttempts = 3;
// A connection holds once it has carried media this long without a loss;
// only then do the tries start again. An ingest that accepts every link and
// drops it soon after so gives the live up after the tries instead of being
// reconnected to for ever; a link that really came back holds well past it.
constexpr int kConnectionHeldMs = 10000;
// The audio send path logs a packet's stamp this often, not every packet.
constexpr int kAudioLogIntervalMs = 30000;

// The upload speed test: bodies of this size are posted for about this long;
// enough POSTs for a steady figure on a slow link, short enough to wait for.
constexpr size_t kSpeedTestBodyBytes = 51200;
constexpr uint64_t kSpeedTestDurationMs = 5000;
// A stop waits this long for the worker; one still in a POST is left to end
// on its own (each POST is bounded below).
constexpr int kSpeedTestStopWaitMs = 2000;
constexpr long kSpeedTestConnectTimeoutMs = 5000;
constexpr long kSpeedTestRequestTimeoutMs = 20000;

} // namespace castkit::tuning
