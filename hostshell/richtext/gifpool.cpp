/*
 * Keeps one player per name and decides, when asked for a frame, whether that player moves on. The
 * caller's questions drive the animation: no timer runs here, and a picture nobody asks about
 * stands still. Each entry holds the tick of its last advance, which is measured against the
 * pool's clock.
 */
#include "gifpool.h"

#include "guicachedmovie.h"
#include "richtextresources.h"

#include <chrono>
#include <map>

namespace {

struct GifPoolEntry {
    QString name;
    std::unique_ptr<GuiCachedMovie> movie;
    quint32 lastAdvanceTick = 0;
};

} // namespace

class GifPoolPrivate {
public:
    std::map<QString, GifPoolEntry> entries;
    bool animating = true;
    GifPool::Clock clock = monotonicTickMs;

    GifPoolEntry* find(const QString& name)
    {
        const auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }
};

quint32 monotonicTickMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, which wrap after about 49.7 days, so ticks may be subtracted
    // but not compared by size.
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

GifPool::GifPool(QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<GifPoolPrivate>())
{
    richtext::initRichTextResources();
}

GifPool::~GifPool() = default;

bool GifPool::isAnimatedImage(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".gif")) || fileName.endsWith(QLatin1String(".apng"));
}

void GifPool::addMovie(const QString& name, const QString& fileName)
{
    if (m_d->find(name))
        return;
    // The validity test loads the picture, so a small one that is not cached yet is decoded here,
    // during the call.
    auto movie = std::make_unique<GuiCachedMovie>(fileName);
    if (!movie->isValid())
        return;
    // Adding counts as the last advance, so the first delay runs from now and not from tick 0.
    m_d->entries.emplace(name, GifPoolEntry{name, std::move(movie), m_d->clock()});
}

bool GifPool::contains(const QString& name) const
{
    return m_d->find(name) != nullptr;
}

int GifPool::count() const
{
    return static_cast<int>(m_d->entries.size());
}

QImage GifPool::frameImage(const QString& name) const
{
    if (GifPoolEntry* entry = m_d->find(name))
        return entry->movie->currentPixmap().toImage();
    return QImage(richtext::fallbackPicturePath());
}

QPixmap GifPool::currentFrame(const QString& name, bool* advanced)
{
    *advanced = false;
    GifPoolEntry* entry = m_d->find(name);
    if (!entry)
        return QPixmap();
    // An advance at tick 4294967290 and a question at tick 10 are 16 ms apart. The comparison is
    // strict, so a delay of 16 is not over yet, while one of 15 is.
    const quint32 now = m_d->clock();
    // Unsigned difference: right across the clock's wrap.
    if (quint32(entry->movie->nextFrameDelay()) < quint32(now - entry->lastAdvanceTick)) {
        *advanced = true;
        // The next delay counts from now, not from when the frame was due: a question 1000 ms late
        // still advances a single frame.
        entry->lastAdvanceTick = now;
        entry->movie->jumpToNextFrame();
    }
    return entry->movie->currentPixmap();
}

void GifPool::retain(const QHash<QString, int>& namesInUse)
{
    for (auto it = m_d->entries.begin(); it != m_d->entries.end();) {
        if (namesInUse.contains(it->first))
            ++it;
        else
            it = m_d->entries.erase(it);
    }
}

void GifPool::clear()
{
    // Only the players go; decoded frames stay in the shared cache for as long as it keeps them.
    m_d->entries.clear();
}

bool GifPool::isAnimating() const
{
    return m_d->animating;
}

void GifPool::setClock(Clock clock)
{
    m_d->clock = std::move(clock);
}
