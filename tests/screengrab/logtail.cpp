/*
 * Notes the log's size at construction; text() rereads the file and returns what was added after
 * that point, and count() counts matches in it without overlap.
 */
#include "logtail.h"

#include "logger.h"
#include "tempdir.h"

LogTail::LogTail()
{
    initModuleLog(ModuleLog::Castkit);
    m_path = moduleLogPath(ModuleLog::Castkit);
    m_start = testsupport::readFile(m_path).size();
}

std::string LogTail::text() const
{
    const std::string all = testsupport::readFile(m_path);
    // The size test also covers a log that has become shorter, where substr would throw.
    return all.size() > m_start ? all.substr(m_start) : std::string();
}

int LogTail::count(const std::string& needle) const
{
    const std::string all = text();
    int found = 0;
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
        ++found;
    return found;
}
