/*
 * Answers the same questions from one of two sources: frames in the process-wide cache, or a live
 * reader owned by this object. Each question goes through load() first, which picks the source and
 * decodes again when the cache has dropped the file. Cached frames belong to the cache, so their
 * pointer is fetched on each call and must not be kept. The position is the player's own, so
 * players of one file can stand at different frames.
 */
#include "guicachedmovie.h"

#include "guiframereader.h"
#include "guilivemovie.h"
#include "guimovieframes.h"
#include "movieframecache.h"
#include "richtextresources.h"
#include "richtexttuning.h"

#include "logger.h"

#include <QFileInfo>

GuiCachedMovie::GuiCachedMovie(const QString& fileName)
    : m_fileName(fileName)
{
}

GuiCachedMovie::~GuiCachedMovie() = default;

bool GuiCachedMovie::load()
{
    if (m_failed)
        return false;
    // A live player stays live. A file evicted from the cache since the last call falls through
    // and is decoded again, while the frame index is kept.
    if (m_live || movieFrameCache().contains(m_fileName))
        return true;
    if (!richtext::isResourcePath(m_fileName)) {
        logWarning("GuiCachedMovie::load file = %s is no program resource: not read", m_fileName.toUtf8().constData());
        m_failed = true;
        return false;
    }
    // A missing file has size 0, so it takes the decoding path and is marked as failed there.
    const qint64 fileBytes = QFileInfo(m_fileName).size();
    if (fileBytes > richtext::tuning::kMaxCachedFileBytes)
        return startLive();
    return decodeIntoCache(fileBytes);
}

bool GuiCachedMovie::startLive()
{
    m_live = std::make_unique<GuiLiveMovie>(m_fileName);
    if (m_live->isValid())
        return true;
    // Dropping the invalid player keeps a non-null m_live a sign of a usable one, and lets the
    // next load() try again.
    m_live.reset();
    return false;
}

bool GuiCachedMovie::decodeIntoCache(qint64 fileBytes)
{
    auto& cache = movieFrameCache();
    auto frames = std::make_unique<GuiMovieFrames>();
    GuiFrameReader reader(m_fileName);
    frames->valid = reader.isValid();
    qsizetype decodedBytes = 0;
    if (frames->valid) {
        const int count = reader.frameCount();
        for (int i = 0; i < count; ++i) {
            QImage image;
            int delayMs = 0;
            // The reader itself starts over at a broken frame, so false means that the restart
            // gave nothing either; frames collected so far are kept.
            if (!reader.readNext(&image, &delayMs))
                break;
            const QPixmap pixmap = QPixmap::fromImage(image);
            decodedBytes += decodedPixmapBytes(pixmap);
            // Checked before the frame is kept, so decoding stops early: with a limit of 100 and
            // frames of 40, the third makes 120 and ends it. A sum equal to the limit still fits.
            if (decodedBytes > cache.maxCost()) {
                // A small file whose frames decode beyond the whole cache:
                // it plays from the file instead of evicting everything.
                logInfo("GuiCachedMovie::load file = %s, fileBytes = %lld: frames exceed %lld decoded bytes, played live",
                        m_fileName.toUtf8().constData(), static_cast<long long>(fileBytes),
                        static_cast<long long>(cache.maxCost()));
                return startLive();
            }
            frames->pixmaps.append(pixmap);
            frames->delays.append(delayMs);
        }
    }
    // An empty frame list counts as a failure too, so no cached entry has zero frames; the modulo
    // in cachedIndex and jumpToNextFrame relies on that.
    if (!frames->valid || frames->pixmaps.isEmpty()) {
        logWarning("GuiCachedMovie::load file = %s cannot be decoded", m_fileName.toUtf8().constData());
        m_failed = true;
        return false;
    }
    // The cache takes ownership and may delete the frames at a later insert. The cost is at least
    // 1, so no entry is held for free.
    cache.insert(m_fileName, frames.release(), qMax<qsizetype>(decodedBytes, 1));
    return true;
}

GuiMovieFrames* GuiCachedMovie::cachedFrames() const
{
    return movieFrameCache().object(m_fileName);
}

int GuiCachedMovie::cachedIndex(int count) const
{
    // The modulo keeps an old index in range if the file is decoded again to fewer frames: index 7
    // of 5 frames gives 2.
    return m_currentFrameIndex < 0 ? 0 : m_currentFrameIndex % count;
}

bool GuiCachedMovie::isValid()
{
    if (!load())
        return false;
    if (m_live)
        return m_live->isValid();
    const GuiMovieFrames* frames = cachedFrames();
    return frames && frames->valid;
}

bool GuiCachedMovie::jumpToNextFrame()
{
    if (!load())
        return false;
    if (m_live)
        return m_live->jumpToNextFrame();
    // From -1 the step leads to frame 0, and with three frames 2 is followed by 0.
    if (const GuiMovieFrames* frames = cachedFrames())
        m_currentFrameIndex = (m_currentFrameIndex + 1) % frames->pixmaps.size();
    return true;
}

int GuiCachedMovie::nextFrameDelay()
{
    if (!load())
        return 0;
    if (m_live)
        return m_live->nextFrameDelay();
    const GuiMovieFrames* frames = cachedFrames();
    // Delays and pixmaps are appended in pairs, so the same index gives a frame its own delay.
    return frames ? frames->delays.at(cachedIndex(frames->delays.size())) : 0;
}

QPixmap GuiCachedMovie::currentPixmap()
{
    if (!load())
        return QPixmap();
    if (m_live)
        return m_live->currentPixmap();
    const GuiMovieFrames* frames = cachedFrames();
    return frames ? frames->pixmaps.at(cachedIndex(frames->pixmaps.size())) : QPixmap();
}
