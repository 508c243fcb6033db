/*
 * Creates the shared cache on first use, limits it by decoded bytes and empties it from a post
 * routine, which runs as the application object is destroyed.
 */
#include "movieframecache.h"

#include "richtexttuning.h"

#include <QCoreApplication>

namespace {

QCache<QString, GuiMovieFrames>* createCache()
{
    auto* cache = new QCache<QString, GuiMovieFrames>(richtext::tuning::kFrameCacheMaxDecodedBytes);
    qAddPostRoutine([] { movieFrameCache().clear(); });
    return cache;
}

} // namespace

QCache<QString, GuiMovieFrames>& movieFrameCache()
{
    // Thread-safe lazy construction; lives to the end of the process.
    static QCache<QString, GuiMovieFrames>* cache = createCache();
    return *cache;
}

qsizetype decodedPixmapBytes(const QPixmap& pixmap)
{
    // Depths below 8 count as 8: a 1-bit 100 x 100 pixmap costs 10000 bytes, a 32-bit one 40000.
    return qsizetype(pixmap.width()) * pixmap.height() * qMax(pixmap.depth(), 8) / 8;
}
