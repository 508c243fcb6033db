/*
 * Hands out one shared picture per path and decodes it on a small pool of threads. A request reads
 * the header and queues the picture; a worker takes it, stores the image and posts an event, which
 * the GUI thread turns into the decoded signal. The queue and the thread counts are guarded by the
 * lock of m_work, while the table, the pending count and the worker list belong to the GUI thread
 * alone.
 */
#include "scenepictures.h"

#include "crossthreadevent.h"
#include "logger.h"
#include "picturedecodedevent.h"
#include "picturefile.h"
#include "scenemixtuning.h"

#include <pthread.h>

#include <chrono>
#include <utility>

namespace {

constexpr const char* kDecodeThreadName = "velvane-picture";

// The form the composition and the preview draw without converting.
QImage drawable(QImage image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

ScenePictures::ScenePictures(QObject* parent) : QObject(parent) {}

// The stop flag goes up first so that running decodes give up at their next read. The stopping
// flag is set under the lock, so a worker about to wait cannot miss it. All threads are joined
// before the members they use are destroyed.
ScenePictures::~ScenePictures()
{
    m_stopDecoding.store(true);
    {
        auto work = m_work.lock();
        work->stopping = true;
        work->waiting.clear();
    }
    m_wake.notify_all();
    for (Worker& worker : m_workers)
        worker.thread.join();
}

std::shared_ptr<const ScenePicture> ScenePictures::picture(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Pictures no one holds any longer leave the table.
    for (auto it = m_pictures.begin(); it != m_pictures.end();)
        it = it->second.expired() ? m_pictures.erase(it) : std::next(it);
    // Its last holder may be letting it go on a decoding thread just now.
    if (const auto found = m_pictures.find(path); found != m_pictures.end()) {
        if (auto held = found->second.lock())
            return held;
    }
    const QSize size = readPictureSize(path);
    if (size.isEmpty())
        return nullptr;
    auto created = std::make_shared<ScenePicture>(path, size);
    // The table holds only a weak reference; until the decode is announced, the queue, the worker
    // and then the event keep the picture alive, even if the caller drops it.
    m_pictures[path] = created;
    decode(created);
    return created;
}

void ScenePictures::decode(const std::shared_ptr<ScenePicture>& picture)
{
    ++m_pending;
    reapEnded();
    bool startThread = false;
    {
        auto work = m_work.lock();
        work->waiting.push_back(picture);
        // The thread is counted here, under the lock, not once it runs, so that further requests
        // cannot start threads beyond the limit.
        startThread = work->idle == 0 && work->threads < scenemix::tuning::kPictureDecodeThreads;
        if (startThread)
            ++work->threads;
    }
    m_wake.notify_one();
    if (startThread) {
        // The flag is shared with the thread, so it stays at one address when the vector moves its
        // workers.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back(Worker{std::thread([this, ended] { work(ended); }), ended});
    }
}

void ScenePictures::work(const std::shared_ptr<std::atomic<bool>>& ended)
{
    ::pthread_setname_np(::pthread_self(), kDecodeThreadName);
    const auto idleLimit = std::chrono::milliseconds(scenemix::tuning::kPictureThreadIdleMs);
    for (;;) {
        std::shared_ptr<ScenePicture> picture;
        {
            auto state = m_work.lock();
            ++state->idle;
            // The lock is released while waiting. The result is the predicate's last value, so
            // false means that the time ran out with the queue still empty; a picture arriving
            // just at the limit is still taken.
            const bool woken = m_wake.wait_for(state.lock(), idleLimit,
                                               [&] { return state->stopping || !state->waiting.empty(); });
            --state->idle;
            // Decided under the lock that decode() reads the count under, so
            // a picture queued now finds a thread to decode it.
            if (!woken || state->stopping) {
                --state->threads;
                break;
            }
            picture = std::move(state->waiting.front());
            state->waiting.pop_front();
        }
        // Decoded outside the lock, so other workers can take pictures and the GUI thread can
        // queue more meanwhile.
        QImage image = drawable(readPictureFile(picture->path(), &m_stopDecoding));
        if (image.isNull() && !m_stopDecoding.load())
            logWarning("ScenePictures::decode picture not loaded path=%s", qUtf8Printable(picture->path()));
        // Stored before the event is posted, so whoever hears of the decode finds the image there.
        picture->setDecoded(std::move(image));
        // The destructor joins this thread first, so the receiver is there.
        crossthreadevent::post(this, new PictureDecodedEvent(std::move(picture)));
    }
    ended->store(true);
}

// Joins only workers that have set their flag, which is their last step, so the GUI thread does
// not wait for a decode or an idle period.
void ScenePictures::reapEnded()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (!it->ended->load()) {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_workers.erase(it);
    }
}

bool ScenePictures::event(QEvent* event)
{
    crossthreadevent::received(event);
    if (event->type() != PictureDecodedEvent::eventType())
        return QObject::event(event);
    // Raised in decode() and lowered here, both on the GUI thread, so a plain int is enough.
    --m_pending;
    Q_EMIT decoded(static_cast<PictureDecodedEvent*>(event)->picture().get());
    return true;
}
