#pragma once
// Player of one animated picture. A small picture is decoded whole, once per
// process, into the shared frame cache (movieframecache.h) and played from
// there by every player of that file; a large one, or one whose frames would
// not fit in the cache, plays frame by frame from its file (GuiLiveMovie).
// Only the program's resources are read. GUI thread only.

#include <QPixmap>
#include <QString>

#include <memory>

class GuiLiveMovie;
struct GuiMovieFrames;

class GuiCachedMovie {
public:
    explicit GuiCachedMovie(const QString& fileName);
    virtual ~GuiCachedMovie();
    GuiCachedMovie(const GuiCachedMovie&) = delete;
    GuiCachedMovie& operator=(const GuiCachedMovie&) = delete;

    // Makes the frames available; every operation below calls it first and
    // gives its "nothing" answer when it fails. A small picture that cannot
    // be decoded fails for good; a large one is tried again at each use.
    bool load();
    bool isValid();
    bool jumpToNextFrame();
    int nextFrameDelay();
    QPixmap currentPixmap();

    const QString& fileName() const { return m_fileName; }
    bool isPlayingLive() const { return m_live != nullptr; }

private:
    bool startLive();
    bool decodeIntoCache(qint64 fileBytes);
    // The cached frames (marked as recently used), null when dropped.
    GuiMovieFrames* cachedFrames() const;
    int cachedIndex(int count) const;

    QString m_fileName;
    int m_currentFrameIndex = -1;  // -1: not started
    std::unique_ptr<GuiLiveMovie> m_live;
    bool m_failed = false;
};
