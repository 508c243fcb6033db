#pragma once
// Pictures that a scene names: one of the program's resources (":/..."), or
// a regular file. Anything else at a path is refused with a log line before
// a decoder opens it: a named pipe (or whatever never answers a read) would
// hold the thread for ever, and a folder or a device holds no picture. A
// picture of more pixels than the engine takes is refused from its header,
// before anything is decoded; a picture is decoded no larger than a scene
// keeps it (1280 x 720, its aspect kept), never at its own larger size.

#include <QImage>
#include <QSize>
#include <QString>

// The picture's own size from its header alone (cheap enough for the GUI
// thread); an empty size when the path names no picture the engine takes.
QSize readPictureSize(const QString& path);
// The decoded picture, at most 1280 x 720, or a null image.
QImage readPictureFile(const QString& path);
