#pragma once
// Reads the frames of an animated picture in order, each with the delay its
// file declares for it, and starts over after the last one. QMovie is not
// used for this: it shortens each delay by the time the frame took to
// decode, so on a loaded machine the pictures would run fast, and cached
// frames would keep the shortened delays for good.

#include <QImage>
#include <QImageReader>
#include <QString>

#include <memory>

class GuiFrameReader {
public:
    explicit GuiFrameReader(const QString& fileName);

    bool isValid() const { return m_valid; }
    int frameCount() const { return m_frameCount; }
    // The next frame and its delay in milliseconds; false when nothing reads.
    bool readNext(QImage* image, int* delayMs);

private:
    void restart();

    QString m_fileName;
    std::unique_ptr<QImageReader> m_reader;
    int m_frameCount = 0;
    bool m_valid = false;
};
