#include "windowsearch.h"

#include "crossthreadevent.h"
#include "desktoplivetuning.h"
#include "logger.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11connection.h"
#include "x11errortrap.h"
#include "x11windows.h"

namespace {

const QEvent::Type kFinishedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A thread left running runs this library's code until it ends, whenever
// that is: the library then stays loaded for the rest of the process.
void keepCodeLoaded()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<const void*>(&keepCodeLoaded), &info) == 0 || !info.dli_fname)
        return;
    if (!::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        logWarning("StartLiveSettingsWindow::searchThread cannot keep %s loaded", info.dli_fname);
}

} // namespace

WndInfoItem::WndInfoItem(uint64_t found, const QString& name) : QEvent(eventType()), window(found), text(name) {}

QEvent::Type WndInfoItem::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// What the thread and the GUI side share; the thread holds it to the end.
struct WindowSearch::Shared {
    std::atomic<bool> stop{false};
    std::mutex lock;
    QObject* target = nullptr; // under lock; null once the GUI side let go
    bool done = false;         // under lock
    std::condition_variable doneChanged;

    void post(QEvent* event)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (target)
            crossthreadevent::post(target, event);
        else
            delete event;
    }
};

WindowSearch::WindowSearch(QObject* parent) : QObject(parent) {}

WindowSearch::~WindowSearch()
{
    stop(screengrab::tuning::kWindowSearchJoinMs);
}

void WindowSearch::start()
{
    stop(screengrab::tuning::kWindowSearchJoinMs);
    auto shared = std::make_shared<Shared>();
    shared->target = this;
    try {
        m_thread = std::thread(&WindowSearch::run, shared);
    } catch (const std::system_error& error) {
        logError("StartLiveSettingsWindow::searchThread cannot start: %s", error.what());
        return;
    }
    m_shared = std::move(shared);
}

bool WindowSearch::stop(int waitMs)
{
    if (!m_shared)
        return true;
    std::shared_ptr<Shared> shared = std::move(m_shared);
    shared->stop.store(true, std::memory_order_release);
    bool ended = false;
    {
        std::unique_lock<std::mutex> guard(shared->lock);
        shared->target = nullptr;
        ended = shared->doneChanged.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return shared->done; });
    }
    // What it posted before letting go is dropped too.
    QCoreApplication::removePostedEvents(this, WndInfoItem::eventType());
    QCoreApplication::removePostedEvents(this, kFinishedEvent);
    if (ended) {
        m_thread.join();
    } else {
        // It holds only the shared record and its own connection, and
        // delivers nothing more: it may end when it will.
        logWarning("StartLiveSettingsWindow::searchThread still running after %d ms, left to end on its own", waitMs);
        keepCodeLoaded();
        m_thread.detach();
    }
    return ended;
}

bool WindowSearch::isRunning() const
{
    if (!m_shared)
        return false;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return !m_shared->done;
}

void WindowSearch::run(std::shared_ptr<Shared> shared)
{
    try {
        // A lost X server ends the search where it is.
        X11OnLoss leaveOnLoss(X11OnLoss::Leave);
        X11Connection connection;
        if (connection.isOpen()) {
            const uint32_t ownPid = static_cast<uint32_t>(::getpid());
            X11Windows windows(connection.display());
            windows.forEachTopLevelWindow([&](const X11WindowInfo& info) {
                if (shared->stop.load(std::memory_order_acquire))
                    return false;
                // Withdrawn windows, this program's own, and the desktop
                // and its panels are never broadcast.
                if ((!info.viewable && !info.minimised) || info.pid == ownPid || info.desktopOrDock)
                    return true;
                const std::string& name = info.title.empty() ? info.executable : info.title;
                if (!name.empty())
                    shared->post(new WndInfoItem(info.window, QString::fromStdString(name)));
                return true;
            });
        }
    } catch (const X11ConnectionLost&) {
        logError("StartLiveSettingsWindow::searchThread the X server is gone; the search ends");
    }
    logInfo("StartLiveSettingsWindow::searchThread end.");
    if (!shared->stop.load(std::memory_order_acquire))
        shared->post(new QEvent(kFinishedEvent));
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->done = true;
    shared->doneChanged.notify_all();
}

bool WindowSearch::event(QEvent* e)
{
    crossthreadevent::received(e);
    if (e->type() == WndInfoItem::eventType()) {
        const auto* item = static_cast<WndInfoItem*>(e);
        Q_EMIT windowFound(item->window, item->text);
        return true;
    }
    if (e->type() == kFinishedEvent) {
        Q_EMIT finished();
        return true;
    }
    return QObject::event(e);
}
