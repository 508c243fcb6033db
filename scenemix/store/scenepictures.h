#pragma once
// The pictures a scene shows, each decoded once and shared by every layer
// and layer item that shows the same file: the composition draws it, an
// item scales it for the preview. A picture is decoded on a thread of its
// own, never on the GUI thread (a 4000 x 4000 PNG takes a fifth of a second),
// at most at the size a scene keeps pictures (1280 x 720); its header alone
// is read where it is asked for. It is kept while something holds it.
//
// ScenePictures belongs to the GUI thread, and so do its notices; a
// picture's image may be read on any thread.

#include "locked.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class ScenePicture {
public:
    ScenePicture(QString path, QSize fileSize) : m_path(std::move(path)), m_fileSize(fileSize) {}

    const QString& path() const { return m_path; }
    // The picture's own size, from its header.
    QSize fileSize() const { return m_fileSize; }
    // Null until decoded, and when the file does not decode; else
    // Format_RGB32, or Format_ARGB32_Premultiplied where it has alpha.
    QImage image() const { return *m_image.lock(); }
    // Whether its decoding has ended, with an image or without one.
    bool isDecoded() const { return m_decoded.load(std::memory_order_acquire); }

private:
    friend class ScenePictures;
    void setDecoded(QImage image)
    {
        *m_image.lock() = std::move(image);
        m_decoded.store(true, std::memory_order_release);
    }

    const QString m_path;
    const QSize m_fileSize;
    Locked<QImage> m_image;
    std::atomic<bool> m_decoded{false};
};

// The decoding threads, at most kPictureDecodeThreads, are started when a
// picture waits and none is free, and end once idle for a while.
class ScenePictures : public QObject {
    Q_OBJECT
public:
    explicit ScenePictures(QObject* parent = nullptr);
    // Drops the decodes not begun and stops those running, which end
    // within one read of their file.
    ~ScenePictures() override;

    // The picture at `path`: the one every caller gets while something holds
    // it, its decoding begun when it is first asked for. Null when the path
    // names no picture the engine takes (from its header).
    std::shared_ptr<const ScenePicture> picture(const QString& path);
    // Pictures asked for whose decoding has not been announced yet.
    int pending() const { return m_pending; }

signals:
    // The picture is decoded, with an image or without one.
    void decoded(const ScenePicture* picture);

protected:
    bool event(QEvent* event) override;

private:
    struct Work {
        std::deque<std::shared_ptr<ScenePicture>> waiting;
        int threads = 0;  // running
        int idle = 0;     // of them, waiting for a picture
        bool stopping = false;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void decode(const std::shared_ptr<ScenePicture>& picture);
    // A decoding thread's loop, until it has been idle long enough or the
    // pictures go.
    void work(const std::shared_ptr<std::atomic<bool>>& ended);
    // Joins the threads that ended on their own.
    void reapEnded();

    // GUI thread.
    std::map<QString, std::weak_ptr<ScenePicture>> m_pictures;
    int m_pending = 0;
    std::vector<Worker> m_workers;
    // Shared with the decoding threads.
    Locked<Work> m_work;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopDecoding{false};  // read by the decoders' files
};
