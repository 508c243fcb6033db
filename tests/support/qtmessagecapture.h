#pragma once
// Records every Qt debug, warning and error message while it lives (and
// passes them on to the previous handler).

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace testsupport {

class QtMessageCapture {
public:
    QtMessageCapture();
    ~QtMessageCapture();
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList messages() const;
    // True when any message contains the text.
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
