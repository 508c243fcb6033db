#pragma once
// Player of a large animated picture: reads it frame by frame from its file
// instead of holding every frame decoded.

#include <QMovie>
#include <QPixmap>
#include <QString>

#include <memory>

class GuiLiveMovie {
public:
    explicit GuiLiveMovie(const QString& fileName);

    bool isValid() const { return m_movie->isValid(); }
    bool jumpToNextFrame();
    int nextFrameDelay();
    QPixmap currentPixmap();

private:
    // The first question about the picture shows its first frame.
    void startIfNeeded();

    std::unique_ptr<QMovie> m_movie;
    int m_frameIndex = -1;  // -1: not started
};
