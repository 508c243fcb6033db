/*
 * Takes over libav's process-wide log callback and passes warnings and errors to our log once URLs
 * and the current secret are masked. Users are counted under the lock, so the callback is set for
 * the first one and handed back after the last. The same lock guards the secret, which may change
 * while other threads log.
 */
#include "avlogredactor.h"

#include "logger.h"
#include "logredaction.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>

AvLogRedactor& AvLogRedactor::instance()
{
    // Never freed: libav may log from its own threads until the process ends.
    static AvLogRedactor* redactor = new AvLogRedactor;
    return *redactor;
}

void AvLogRedactor::install()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_users++ == 0)
        av_log_set_callback(&AvLogRedactor::callback);
}

void AvLogRedactor::uninstall()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_users > 0 && --m_users == 0)
        av_log_set_callback(av_log_default_callback);
}

void AvLogRedactor::setSecret(const std::string& secret)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_secret = secret;
}

std::string AvLogRedactor::redact(std::string_view line) const
{
    // Done before locking, since it touches no shared state; only m_secret needs the lock.
    std::string text = redactUrlsInText(line);
    std::lock_guard<std::mutex> guard(m_lock);
    maskSecret(text, m_secret);
    return text;
}

void AvLogRedactor::callback(void* avClass, int level, const char* format, va_list args)
{
    // Warnings and errors only: the RTMP layer's chatter stays out.
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(avClass, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    std::string text = instance().redact(line);
    // The log writer adds its own line break, so libav's is removed here.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    if (level <= AV_LOG_ERROR)
        logError("libav: %s", text.c_str());
    else
        logWarning("libav: %s", text.c_str());
}
