#pragma once
// The companion windows' fixed values, each with the reason for it.

namespace companions::tuning {

// The upload speed-test endpoint when config.ini names none: [Url]
// url_speedtest, a normal and a test half "host:port" joined by "|", like
// the other endpoints.
constexpr const char* kDefaultSpeedTestEndpoint = "speedtest.tavix.net:80";

// The noise threshold's range (the audio engine takes 96 - threshold).
constexpr int kNoiseThresholdMaximum = 96;

// The net test: the facade's test posts for 5 s; the bar of five steps
// moves one step every ten ticks of 100 ms, and after the result a
// countdown of 5 s closes the window.
constexpr int kNetTestTickMs = 100;
constexpr int kNetTestTicksPerStep = 10;
constexpr int kNetTestSteps = 5;
constexpr int kNetTestCloseTickMs = 1000;
constexpr int kNetTestCloseSeconds = 5;
// With no result this long after the window opened (the facade missing or
// its test not starting), the window says so instead of waiting for good:
// three times the test's own length.
constexpr int kNetTestTimeoutMs = 15000;

// The room's keyword list is at most this long, separators included.
constexpr int kKeyWordTextLength = 200;
constexpr const char* kKeyWordSeparator = "|";

} // namespace companions::tuning
