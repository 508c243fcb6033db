#pragma once
// Pictures that a scene names: one of the program's resources (":/..."), or
// a regular file. Anything else at a path is refused with a log line before
// a decoder opens it: a named pipe (or whatever never answers a read) would
// hold the GUI thread for ever, and a folder or a device holds no picture.

#include <QImage>
#include <QString>

// The decoded picture, or a null image.
QImage readPictureFile(const QString& path);
