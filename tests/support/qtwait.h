#pragma once
// Runs the Qt event loop until a condition holds or time is up.

#include <functional>

namespace testsupport {

// Processes events until done() is true; false when timeoutMs passed first.
bool waitFor(const std::function<bool()>& done, int timeoutMs);
// Processes events for the whole period.
void runEventsFor(int periodMs);

} // namespace testsupport
