#pragma once
// Player of a large animated picture: reads it frame by frame from its file
// instead of holding every frame decoded.

#include "guiframereader.h"

#include <QPixmap>
#include <QString>

class GuiLiveMovie {
public:
    explicit GuiLiveMovie(const QString& fileName);

    bool isValid() const { return m_reader.isValid(); }
    bool jumpToNextFrame();
    int nextFrameDelay();
    QPixmap currentPixmap();

private:
    // The first question about the picture shows its first frame.
    void startIfNeeded();
    bool readFrame();

    GuiFrameReader m_reader;
    QPixmap m_pixmap;
    int m_delayMs = 0;
    bool m_started = false;
};
