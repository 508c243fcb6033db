#pragma once
// The process-wide cache of decoded animated pictures, keyed by file name and
// shared by every player of every rich-text widget. Its cost is the decoded
// size of an entry's frames in bytes; inserting past the maximum drops the
// least recently used entries. GUI thread only; created on first use and
// emptied when the application object goes away (pixmaps must not outlive it).

#include "guimovieframes.h"

#include <QCache>
#include <QString>

QCache<QString, GuiMovieFrames>& movieFrameCache();

// Bytes that a decoded frame occupies.
qsizetype decodedPixmapBytes(const QPixmap& pixmap);
