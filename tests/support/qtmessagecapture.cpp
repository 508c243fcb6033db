/*
 * Puts a handler into Qt's process-wide slot that records each message and hands it to the handler
 * it replaced. That static handler has no object to reach, so the list and the chain are
 * file-level state under one lock, and captures must not overlap.
 */
#include "qtmessagecapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace testsupport {

namespace {
QMutex captureLock;
QStringList captured;
QtMessageHandler chained = nullptr;
} // namespace

QtMessageCapture::QtMessageCapture()
{
    // Held across the installation, so a message from another thread waits until chained is set.
    QMutexLocker locker(&captureLock);
    captured.clear();
    m_previous = qInstallMessageHandler(&QtMessageCapture::handler);
    chained = m_previous;
}

QtMessageCapture::~QtMessageCapture()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker locker(&captureLock);
    chained = nullptr;
}

QStringList QtMessageCapture::messages() const
{
    QMutexLocker locker(&captureLock);
    return captured;
}

bool QtMessageCapture::contains(const QString& text) const
{
    const QStringList all = messages();
    for (const QString& message : all) {
        if (message.contains(text))
            return true;
    }
    return false;
}

void QtMessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler next = nullptr;
    {
        QMutexLocker locker(&captureLock);
        captured.append(message);
        next = chained;
    }
    // Called without the lock, since a previous handler that logs would otherwise deadlock on it.
    if (next)
        next(type, context, message);
}

} // namespace testsupport
