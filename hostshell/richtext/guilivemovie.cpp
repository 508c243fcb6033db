#include "guilivemovie.h"

GuiLiveMovie::GuiLiveMovie(const QString& fileName)
    : m_movie(std::make_unique<QMovie>(fileName))
{
    m_movie->setCacheMode(QMovie::CacheNone);
}

void GuiLiveMovie::startIfNeeded()
{
    if (m_frameIndex != -1)
        return;
    m_movie->jumpToFrame(0);
    m_frameIndex = 0;
}

bool GuiLiveMovie::jumpToNextFrame()
{
    // A file without a loop count stops at its last frame: start it over, as
    // the cached pictures do.
    if (!m_movie->jumpToNextFrame())
        m_movie->jumpToFrame(0);
    const int count = m_movie->frameCount();
    m_frameIndex = count > 0 ? (m_frameIndex + 1) % count : 0;
    return true;
}

int GuiLiveMovie::nextFrameDelay()
{
    startIfNeeded();
    return m_movie->nextFrameDelay();
}

QPixmap GuiLiveMovie::currentPixmap()
{
    startIfNeeded();
    return m_movie->currentPixmap();
}
