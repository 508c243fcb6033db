#pragma once
// The hand-over of preview pictures from a capture thread to the GUI thread:
// at most one picture waits, a newer one replaces it (so a slow GUI never
// lets pictures pile up), and pictures the GUI has let go are filled again
// instead of allocating new ones.

#include "locked.h"

#include <QImage>

class PreviewPictureBox {
public:
    // Producer: a picture of `size` to fill, reused when one is free.
    QImage takeBuffer(const QSize& size);
    // Producer: makes `picture` the waiting one. True when nothing was
    // waiting, so the GUI thread must be told (one event per hand-over).
    bool publish(QImage picture);
    // GUI thread: the waiting picture (null when there is none).
    QImage take();
    // GUI thread: a picture that is no longer shown, for reuse.
    void recycle(QImage picture);
    // Drops every picture held.
    void clear();

private:
    struct Box {
        QImage waiting;
        QImage spare;
        bool announced = false;  // an event is on its way to the GUI thread
    };
    Locked<Box> m_box;
};
