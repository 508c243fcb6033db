#pragma once
// The log writer. Every module that logs compiles its own copy (symbols stay
// hidden), so each module has its own singleton, file and lock; several
// modules append whole lines to the same file.
//
// Messages are UTF-8 printf-style text. By convention they begin with the
// class and method name, followed by details as key = value. Never log a
// password, a ticket or a push code.

#include <atomic>
#include <cstdarg>
#include <string>
#include <string_view>

class LogFile;

enum LogLevel : unsigned {
    LogLevelInfo = 0,
    LogLevelWarning = 1,
    LogLevelError = 2,
    LogLevelFatal = 3,
    LogLevelDebug = 4,
};

class Logger {
public:
    // Formatted text longer than this many characters is cut.
    static constexpr size_t kMaxMessageChars = 4091;

    static Logger& instance();

    // Opens the module's file once. False when the module already has a file
    // (the first stays in use) or when the file cannot be opened. Once open,
    // the lines of the module's platform layer (settings files set aside or
    // not written) go into it too. Not locked against itself: a module opens
    // its log in its start code, or once (std::call_once) while others log.
    bool init(const std::string& path);
    bool isOpen() const { return m_file.load(std::memory_order_acquire) != nullptr; }

    void log(unsigned level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    void logText(unsigned level, std::string_view text);

    static const char* levelPrefix(unsigned level);

private:
    Logger() = default;
    std::atomic<LogFile*> m_file{nullptr};
};

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats printf-style text, cut at Logger::kMaxMessageChars characters.
std::string formatLogText(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Which shared file a module writes: the application's "<exe>.log" or the
// broadcast engines' "<exe>-castkit.log".
enum class ModuleLog { Application, Castkit };

// "<exe base name>[-castkit]": the log's name, as the start banners give it.
std::string moduleLogName(ModuleLog which);
// "<data folder>/log/<name>.log"; creates the data folder.
std::string moduleLogPath(ModuleLog which);
// Opens the module's log (Logger::init on moduleLogPath).
bool initModuleLog(ModuleLog which);
// The separator written before a program's or a library's start banner.
void logSeparator();
// "  exeName=<exe>.exe  <module file> DLL_PROCESS_ATTACH  start...": the
// banner of a library that holds `symbolInModule`.
void logLibraryAttachBanner(const void* symbolInModule);
