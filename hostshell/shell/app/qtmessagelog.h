#pragma once
// Qt's messages (the toolkit's, the network library's) into the program's
// log while the object lives. Debug messages go to the log only, so the
// terminal that started the program stays quiet; information, warnings and
// errors go to the log and on to the handler that was there before (the
// terminal), as they did. The previous handler is back when it goes.

#include <QtGlobal>

class QtMessageLog {
public:
    QtMessageLog();
    ~QtMessageLog();
    QtMessageLog(const QtMessageLog&) = delete;
    QtMessageLog& operator=(const QtMessageLog&) = delete;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
