#pragma once
// The desktop-live windows of an engine library the test loaded: their
// classes are that library's own, so they are found by class name.

class QWidget;

namespace desktoplivetest {

enum class Showing { Any, Shown };

// The first window of that class, or null.
QWidget* loadedWindowOf(const char* className, Showing showing);

} // namespace desktoplivetest
