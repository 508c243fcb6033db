#pragma once
// The region box: the orange frame around what is broadcast, with a band
// showing "screen capture", the viewer count, the CPU load and, while live,
// the live time and the upload rate; the band lies above the frame, or
// where the manager puts it when the screen leaves no room there
// (regiongeometry.h). It is a shaped window: only the border and the band
// exist, so the inside is neither painted nor captured, and clicks there
// reach the windows beneath.
//
// The anchor drags it anywhere on the border or band and resizes it on its
// 5-pixel edges; or it follows a chosen window ten times a second, its
// band beyond the window's frame. A followed window that is minimised or on
// another workspace keeps the box where it was; one that is destroyed ends
// the live. While it follows a window the box takes no clicks: they reach
// the window's frame beneath (its title bar, its borders), as the box
// could not be moved or resized then anyway. It also hosts the region
// picker and a full-screen look with a small grey information box.
//
// The band's texts keep their places while the band has room for them;
// on a narrower band the title goes first, then the upload rate, then the
// viewers and CPU load are shortened and, with too little room, left out;
// the live time goes last. No text is drawn over another.

#include "iscreengrab.h"
#include "framehittest.h"
#include "regiongeometry.h"

#include <QColor>
#include <QFont>
#include <QLine>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class DEngineMgr;
class DesktopLiveRegionBoxWidgetPrivate;
class ScreenCapture;

// What one paint of the box draws; text positions are baselines.
struct RegionBoxPaintInfo {
    QColor fillColour;
    QRect bandRect;
    QFont font;
    QString titleText;
    QPoint titlePos;
    QString statusText;
    QPoint statusPos;
    QColor statusColour;
    QColor lineColour;
    std::array<QLine, 4> borderLines;
    QPixmap icon;
    QPoint iconPos;
    QPoint uploadPos;
    QString uploadText;
    QColor liveColour;
    QPoint liveTimePos;
    QString liveTimeText;
};

// What the paint record is made from.
struct RegionBoxLook {
    QSize size;
    regiongeometry::BoxPlacement placement;
    bool live = false;
    int viewerCount = 0;
    int cpuLoad = 0; // percent; below 0 when unknown
    unsigned int uploadKbps = 0;
    QString liveTimeText;
    QPixmap uploadIcon;
};

class DesktopLiveRegionBoxWidget : public QWidget, public sigslot::has_slots {
    Q_OBJECT

public:
    static constexpr int kBorderWidth = regiongeometry::kBorderWidth;
    static constexpr int kBandHeight = regiongeometry::kBandHeight;
    // Rates from here on are not believed and shown as 0.
    static constexpr unsigned int kImplausibleKbps = 10000;

    // The manager is told of moves and of a followed window that is gone;
    // without one the box only shows itself.
    explicit DesktopLiveRegionBoxWidget(DEngineMgr* manager = nullptr);
    ~DesktopLiveRegionBoxWidget() override;

    // The inside of the border; the whole box in full screen.
    QRect captureRect() const;
    // The box around `captured` with its band where it is now.
    void setCaptureArea(const QRect& captured);
    // The band somewhere else; what is captured stays.
    void setPlacement(const regiongeometry::BoxPlacement& placement);
    regiongeometry::BoxPlacement placement() const;
    // The band on the screen.
    QRect bandOnScreen() const;
    // Follows the window (0: none) from its present area on.
    void setFollowWindow(WId window);
    WId followWindow() const;
    // The followed window's frame around what is captured, as last read;
    // none for a region.
    QMargins followedFrame() const;
    // The box keeps its frame, which it then captures whole.
    void setFullScreenMode(bool fullScreen);
    bool fullScreenMode() const;
    void startCpuCheck();
    void setViewerCount(int count);
    void notifyNetUploadBitrate(unsigned int kbps);
    unsigned int uploadBitrate() const;
    void setLiving(bool living);
    // Opens the region picker; the box stays hidden while it runs.
    bool startRegionSelect();
    bool isSelecting() const;
    bool shutDown();
    ScreenCapture* picker() const;
    QString liveTimeText() const;
    bool isFollowing() const;

    // The answer for a press at `point` of a box of `size`: a resize edge,
    // the caption (drag anywhere), or nothing (Client) in full screen.
    static HitArea hitTest(const QSize& size, const QPoint& point, bool fullScreen);
    // The part of a box of `size` that exists: border and band.
    static QRegion shapeOf(const QSize& size, const regiongeometry::BoxPlacement& placement);
    static RegionBoxPaintInfo paintInfoFor(const RegionBoxLook& look);
    static void paintBox(QPainter& painter, const RegionBoxPaintInfo& info);
    // The record the next paint draws (reads the CPU load).
    RegionBoxPaintInfo paintInfo() const;

signals:
    void sigSelectRegionFinish(bool isFinished);

public slots:
    void onTraceFollowWndRect();
    void onCheckCPUUsage();
    void onScreenCaptureFinished(bool isFinished);
    void on_sigLiveTimeText(const QString& liveTime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();
    void tellManagerMoved();
    void applyFrame(const QRect& frame);
    void updateShape();
    void followGone();
    // The followed window's frame as the window manager has it now, bounded.
    QMargins readFollowedFrame();

    std::unique_ptr<DesktopLiveRegionBoxWidgetPrivate> m_d;
};
