#include "previewpicturebox.h"

#include <utility>

QImage PreviewPictureBox::takeBuffer(const QSize& size)
{
    QImage buffer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        buffer = std::exchange(m_spare, QImage());
    }
    // A picture still shared with the GUI cannot be written.
    if (buffer.size() != size || buffer.format() != QImage::Format_RGB32 || !buffer.isDetached())
        buffer = QImage(size, QImage::Format_RGB32);
    return buffer;
}

bool PreviewPictureBox::publish(QImage picture)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::swap(m_waiting, picture);
    // `picture` now holds the one the GUI never took: reuse it.
    if (!picture.isNull() && m_spare.isNull())
        m_spare = std::move(picture);
    const bool announce = !m_announced;
    m_announced = true;
    return announce;
}

QImage PreviewPictureBox::take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_announced = false;
    return std::exchange(m_waiting, QImage());
}

void PreviewPictureBox::recycle(QImage picture)
{
    if (picture.isNull())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_spare.isNull())
        m_spare = std::move(picture);
}

void PreviewPictureBox::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_waiting = QImage();
    m_spare = QImage();
}
