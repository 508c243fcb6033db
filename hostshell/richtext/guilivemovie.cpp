/*
 * Holds just the frame on show and its delay; whichever question comes first reads the first
 * frame.
 */
#include "guilivemovie.h"

GuiLiveMovie::GuiLiveMovie(const QString& fileName)
    : m_reader(fileName)
{
}

bool GuiLiveMovie::readFrame()
{
    QImage image;
    int delayMs = 0;
    // On failure the previous picture and delay stay, so the last good frame remains on show.
    if (!m_reader.readNext(&image, &delayMs))
        return false;
    m_pixmap = QPixmap::fromImage(image);
    m_delayMs = delayMs;
    return true;
}

void GuiLiveMovie::startIfNeeded()
{
    if (m_started)
        return;
    // Set before the read, so a failed first read is not repeated by every question, only by a
    // jump.
    m_started = true;
    readFrame();
}

bool GuiLiveMovie::jumpToNextFrame()
{
    // The reader starts over after the last frame, as the cached pictures do.
    if (!m_started) {
        startIfNeeded();
        return true;
    }
    readFrame();
    return true;
}

int GuiLiveMovie::nextFrameDelay()
{
    startIfNeeded();
    return m_delayMs;
}

QPixmap GuiLiveMovie::currentPixmap()
{
    startIfNeeded();
    return m_pixmap;
}
