/*
 * Installs a handler that copies Qt's messages into the program's log and passes all but debug
 * ones to the handler it replaced. That handler is kept in one static shared by all objects of the
 * class, so only one should live at a time.
 */
#include "qtmessagelog.h"

#include "logger.h"

#include <QString>

#include <atomic>
#include <cstring>

namespace {

// The handler before ours; messages may come from any thread.
std::atomic<QtMessageHandler> previousHandler{nullptr};

unsigned levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LogLevelDebug;
    case QtInfoMsg: return LogLevelInfo;
    case QtWarningMsg: return LogLevelWarning;
    case QtCriticalMsg: return LogLevelError;
    case QtFatalMsg: return LogLevelFatal;
    }
    return LogLevelInfo;
}

} // namespace

QtMessageLog::QtMessageLog()
{
    previousHandler.store(qInstallMessageHandler(&QtMessageLog::handler));
}

QtMessageLog::~QtMessageLog()
{
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

void QtMessageLog::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QByteArray text;
    // Messages without a category of their own carry "default" and get no prefix; others read like
    // "qt.network: text".
    if (context.category && std::strcmp(context.category, "default") != 0)
        text = QByteArray(context.category) + ": ";
    // Cut before the conversion, so no UTF-8 sequence is split.
    text += message.left(static_cast<qsizetype>(Logger::kMaxMessageChars)).toUtf8();
    Logger::instance().logText(levelOf(type), std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (type == QtDebugMsg)
        return;
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}
