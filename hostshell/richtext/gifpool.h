#pragma once
// The animated pictures one rich-text widget shows, by the name under which
// each was inserted. The widget's animation pass asks for the current frame
// of every picture it shows; a picture advances one frame per question once
// its frame's delay has passed on the monotonic clock. GUI thread only.

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class GifPoolPrivate;

class GifPool : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock; 32 bits that wrap.
    using Clock = std::function<quint32()>;

    explicit GifPool(QObject* parent = nullptr);
    ~GifPool() override;

    // True for names ending in ".gif" or ".apng" (case sensitive).
    static bool isAnimatedImage(const QString& fileName);

    // Adds the picture under name unless the name is known already (the
    // first picture added under a name stays). A picture that cannot be read
    // is not added.
    void addMovie(const QString& name, const QString& fileName);
    bool contains(const QString& name) const;
    int count() const;
    // The picture's current frame; the fallback picture for an unknown name.
    QImage frameImage(const QString& name) const;
    // The current frame, advanced by one when its delay has passed since the
    // last advance (then *advanced is true). Null for an unknown name.
    QPixmap currentFrame(const QString& name, bool* advanced);
    // Drops every picture whose name is not a key of namesInUse.
    void retain(const QHash<QString, int>& namesInUse);
    void clear();
    bool isAnimating() const;

    // Tests put a clock of their own in place of the monotonic one.
    void setClock(Clock clock);

Q_SIGNALS:
    void updateGifImage(QMap<QString, QPixmap> updateMap);

private:
    std::unique_ptr<GifPoolPrivate> m_d;
};

// The monotonic clock in milliseconds, wrapping at 32 bits.
quint32 monotonicTickMs();
