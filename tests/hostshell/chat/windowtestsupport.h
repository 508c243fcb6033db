#pragma once
// Small helpers of the chat and companion window tests: mouse clicks on a
// window's controls through its view, the written lines of a rich-text
// document, and a chat message as the platform's chat server sends it.

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QTextDocument;
class UIBaseWindow;
class UIControl;

namespace windowtest {

// A left click in the middle of the control, through the window's view,
// once the layouts have settled.
void click(UIBaseWindow* window, const UIControl* control);

// A text of the program as its translation shows it.
QString tr(const char* context, const char* text);

// The non-empty lines (text blocks) of a document, in order.
QStringList lines(const QTextDocument* document);

// A viewer's chat line (msgType 3) and a gift (msgType 6) as the chat
// server pushes them.
QJsonObject chatMessage(quint32 uid, const QString& nickname, const QString& content, quint32 roomId = 777);
QJsonObject giftMessage(quint32 uid, const QString& nickname, quint32 giftId, quint32 giftNum, quint32 roomId = 777);

// A file dialog a button opens modally is looked at from the dialog's own
// loop: `act` is called once with it as soon as it shows, while the watch
// lives.
class FileDialogWatch {
public:
    explicit FileDialogWatch(std::function<void(QFileDialog*)> act);
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    std::function<void(QFileDialog*)> m_act;
    bool m_seen = false;
};

// Deletes a window that is still there when the scope ends.
template <typename Window>
class WindowGuard {
public:
    explicit WindowGuard(Window* window) : m_window(window) {}
    ~WindowGuard() { delete m_window.data(); }
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    Window* operator->() const { return m_window.data(); }
    Window* get() const { return m_window.data(); }
    bool isAlive() const { return !m_window.isNull(); }

private:
    QPointer<Window> m_window;
};

} // namespace windowtest
