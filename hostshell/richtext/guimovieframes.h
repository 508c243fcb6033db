#pragma once
// One animated picture decoded whole: its frames and their delays.

#include <QPixmap>
#include <QVector>

struct GuiMovieFrames {
    QVector<int> delays;     // milliseconds per frame
    QVector<QPixmap> pixmaps;
    bool valid = false;      // the movie could be read
};
