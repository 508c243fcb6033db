#pragma once
// The search for windows the anchor may broadcast: a thread of its own, on
// an X connection of its own, walks the application windows (not this
// program's, not the desktop or docks, not withdrawn ones) and hands each
// to this object as a posted WndInfoItem, named by its title or, without
// one, by its program's file name.
//
// The thread never touches this object: it posts only while a lock-guarded
// target is set, and stop() clears the target before it waits. So nothing
// is delivered after stop() returns, even when the thread outlives the wait
// (it then ends on its own at its next window).

#include <QEvent>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <thread>

// One window found: its X id in 64 bits, and the text to list it by.
class WndInfoItem : public QEvent {
public:
    WndInfoItem(uint64_t window, const QString& text);
    static QEvent::Type eventType();

    const uint64_t window;
    const QString text;
};

class WindowSearch : public QObject {
    Q_OBJECT

public:
    explicit WindowSearch(QObject* parent = nullptr);
    ~WindowSearch() override;

    // A new search; one that runs is stopped first.
    void start();
    // Asks the search to end and waits up to waitMs; true when it ended in
    // time. Either way it delivers nothing more.
    bool stop(int waitMs);
    bool isRunning() const;

signals:
    void windowFound(quint64 window, const QString& text);
    // The search went through every window (not sent after stop()).
    void finished();

protected:
    bool event(QEvent* e) override;

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
