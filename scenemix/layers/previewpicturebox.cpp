#include "previewpicturebox.h"

#include <utility>

QImage PreviewPictureBox::takeBuffer(const QSize& size)
{
    QImage buffer = std::exchange(m_box.lock()->spare, QImage());
    // A picture still shared with the GUI cannot be written.
    if (buffer.size() != size || buffer.format() != QImage::Format_RGB32 || !buffer.isDetached())
        buffer = QImage(size, QImage::Format_RGB32);
    return buffer;
}

bool PreviewPictureBox::publish(QImage picture)
{
    auto box = m_box.lock();
    std::swap(box->waiting, picture);
    // `picture` now holds the one the GUI never took: reuse it.
    if (!picture.isNull() && box->spare.isNull())
        box->spare = std::move(picture);
    return !std::exchange(box->announced, true);
}

QImage PreviewPictureBox::take()
{
    auto box = m_box.lock();
    box->announced = false;
    return std::exchange(box->waiting, QImage());
}

void PreviewPictureBox::recycle(QImage picture)
{
    if (picture.isNull())
        return;
    auto box = m_box.lock();
    if (box->spare.isNull())
        box->spare = std::move(picture);
}

void PreviewPictureBox::clear()
{
    auto box = m_box.lock();
    box->waiting = QImage();
    box->spare = QImage();
}
