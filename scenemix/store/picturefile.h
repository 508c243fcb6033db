#pragma once
// Pictures that a scene names: one of the program's resources (":/..."), or
// a regular file. Anything else at a path is refused with a log line before
// a decoder opens it: a named pipe (or whatever never answers a read) would
// hold the thread for ever, and a folder or a device holds no picture. A
// picture is decoded no larger than a scene keeps it (1280 x 720, its aspect
// kept), never at its own larger size; one of more pixels than the engine
// decodes, or whose decode would still hold more memory than it allows
// (picturedecodecost.h), is refused from its header, before anything is
// decoded. A JPEG cut short is refused before it is decoded too, as Qt's
// reader refuses a PNG cut short.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// What a picture's header says, and whether the engine takes the picture.
struct PictureHeader {
    enum class Verdict { NoPicture, TooLarge, Taken };
    Verdict verdict = Verdict::NoPicture;
    QSize size;  // the picture's own, when the header was read
};

// From the header alone (cheap enough for the GUI thread).
PictureHeader readPictureHeader(const QString& path);
// The picture's own size when the engine takes it, else an empty size.
QSize readPictureSize(const QString& path);
// The decoded picture, at most 1280 x 720, or a null image: also when the
// file is cut short, and when `stop` (if given) is set while it decodes.
QImage readPictureFile(const QString& path, const std::atomic<bool>* stop = nullptr);
