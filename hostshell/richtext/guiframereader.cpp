/*
 * Reads forward through QImageReader and opens the file anew at its end, so the frames repeat
 * without limit. The delay is asked for after the read, when it belongs to the frame just read.
 */
#include "guiframereader.h"

#include <QtGlobal>

GuiFrameReader::GuiFrameReader(const QString& fileName)
    : m_fileName(fileName)
{
    restart();
    m_valid = m_reader->canRead();
    // The count is 0 when the format cannot tell it; one frame is then assumed.
    if (m_valid)
        m_frameCount = qMax(m_reader->imageCount(), 1);
}

void GuiFrameReader::restart()
{
    m_reader = std::make_unique<QImageReader>(m_fileName);
}

bool GuiFrameReader::readNext(QImage* image, int* delayMs)
{
    if (!m_valid)
        return false;
    if (!m_reader->canRead())
        restart();
    *image = m_reader->read();
    if (image->isNull()) {
        // A frame that does not decode ends the run: start over once.
        restart();
        *image = m_reader->read();
        if (image->isNull())
            return false;
    }
    *delayMs = qMax(m_reader->nextImageDelay(), 0);
    return true;
}
