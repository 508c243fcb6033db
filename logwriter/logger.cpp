/*
 * Turns printf-style calls into prefixed lines and hands them to the module's one log file. A call
 * such as logInfo formats its arguments, cuts the text at the character limit, puts the level
 * prefix in front and passes the result to LogFile, which adds the date and does the locking. The
 * open file is published through an atomic pointer, and lines logged before init has succeeded are
 * dropped silently.
 */
#include "logger.h"

#include "logfile.h"
#include "paths.h"
#include "platformlog.h"
#include "userfolders.h"

#include <cstdio>

Logger& Logger::instance()
{
    // Never freed: libraries log from their destructors at process exit.
    static Logger* logger = new Logger;
    return *logger;
}

namespace {

void logPlatformLine(const char* line)
{
    Logger::instance().logText(LogLevelError, line);
}

} // namespace

bool Logger::init(const std::string& path)
{
    if (isOpen())
        return false;
    auto* file = new LogFile;
    if (!file->open(path)) {
        delete file;
        return false;
    }
    // Published only after the open succeeded. The release store pairs with the acquire load in
    // logText, so a thread that sees the pointer also sees a fully opened file.
    m_file.store(file, std::memory_order_release);
    // Set after the store, because logPlatformLine goes through logText and its lines would be
    // dropped while m_file is null.
    kxplat::setLogSink(&logPlatformLine);
    return true;
}

const char* Logger::levelPrefix(unsigned level)
{
    switch (level) {
    case LogLevelWarning: return ":warning ";
    case LogLevelError: return ":error ";
    case LogLevelFatal: return ":fatal ";
    case LogLevelDebug: return ":debug ";
    default: return ":info ";
    }
}

void Logger::logText(unsigned level, std::string_view text)
{
    LogFile* const file = m_file.load(std::memory_order_acquire);
    if (!file)
        return;
    std::string line = levelPrefix(level);
    line.append(text);
    file->writeLine(line);
}

void Logger::log(unsigned level, const char* format, va_list args)
{
    const std::string text = formatLogText(format, args);
    logText(level, text);
}

std::string formatLogText(const char* format, va_list args)
{
    char small[512];
    va_list copy;
    va_copy(copy, args);
    // This pass walks a copy, since a va_list can be used only once and the second pass may still
    // need args. The result is the full length without the terminator: 511 fits in small, 512
    // takes the other branch.
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    std::string text;
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else {
        // One extra byte for the terminator that vsnprintf writes; the resize after the call drops
        // it again.
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    cutUtf8ToChars(text, 0, Logger::kMaxMessageChars);
    return text;
}

void logInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logger::instance().log(LogLevelInfo, format, args);
    va_end(args);
}

void logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logger::instance().log(LogLevelWarning, format, args);
    va_end(args);
}

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Logger::instance().log(LogLevelError, format, args);
    va_end(args);
}

std::string moduleLogName(ModuleLog which)
{
    std::string name = kxplat::executableBaseName();
    if (which == ModuleLog::Castkit)
        name += "-castkit";
    return name;
}

std::string moduleLogPath(ModuleLog which)
{
    const std::string dataFolder = kxplat::dataFolder();
    if (dataFolder.empty())
        return {};
    kxplat::makePrivateDirs(dataFolder);
    return kxplat::joinPath(kxplat::joinPath(dataFolder, "log"), moduleLogName(which) + ".log");
}

bool initModuleLog(ModuleLog which)
{
    const std::string path = moduleLogPath(which);
    return !path.empty() && Logger::instance().init(path);
}

void logSeparator()
{
    logInfo("\r\n\r\n%s\r\n", std::string(89, '-').c_str());
}

void logLibraryAttachBanner(const void* symbolInModule)
{
    logInfo("  exeName=%s.exe  %s DLL_PROCESS_ATTACH  start...", kxplat::executableBaseName().c_str(),
            kxplat::fileNameOfPath(kxplat::moduleFileOf(symbolInModule)).c_str());
}
