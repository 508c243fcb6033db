#pragma once
// Lines of the platform layer for the module's log: what it did to a file
// of the user's that the user must be able to find out later (a settings
// file set aside, a write refused). The layer is linked into modules with a
// log writer and without one, so it logs through a sink: each module's log
// writer installs its own once the module's log is open. Without a sink the
// lines go nowhere.

namespace kxplat {

using LogSink = void (*)(const char* line);

// Any thread; the sink must take any thread too.
void setLogSink(LogSink sink);
// Formats one line ("IniFile::writeStrings path = ..."), hands it to the sink.
void logPlatformError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kxplat
