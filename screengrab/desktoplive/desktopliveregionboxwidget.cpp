#include "desktopliveregionboxwidget.h"

#include "callivetimehelper.h"
#include "denginemgr.h"
#include "desktoplivetuning.h"
#include "desktoplivewindowplacer.h"
#include "logger.h"
#include "overlaywindow.h"
#include "pubfunc.h"
#include "regiongeometry.h"
#include "screencapture.h"
#include "windowsystem.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11windows.h"

namespace {

const QColor kOrange(255, 122, 35, 255);
const QColor kFullScreenGrey(92, 92, 92, 255);
const QColor kStatusColour(242, 249, 255, 255);
const QColor kLiveColour(155, 66, 3);
const QString kFontFamily = QStringLiteral("Microsoft YaHei");
const QString kUploadIcon = QStringLiteral(":/theme/screengrab/net_upload.png");
constexpr QSize kInitialSize(800, 600);

// Where the upload icon and rate go: further left the more digits.
struct UploadPlace {
    int iconFromRight;
    int textFromRight;
};

UploadPlace uploadPlaceFor(unsigned int kbps)
{
    if (kbps < 10)
        return {118, 110};
    if (kbps < 100)
        return {128, 120};
    if (kbps < 1000)
        return {135, 127};
    return {140, 132};
}

// The band's texts as the band has room for them, none over another and
// all inside the band: where they would meet, the live time and the upload
// rate move left as far as they must, then the title gives way, then the
// upload rate, then the viewers and CPU load are shortened or left out,
// and the live time goes last.
void fitBandTexts(RegionBoxPaintInfo& info)
{
    using namespace screengrab::tuning;
    const QFontMetrics metrics(info.font);
    const QRect& band = info.bandRect;
    const int first = info.titleText.isEmpty() ? info.statusPos.x() : info.titlePos.x();
    const int last = band.right() + 1 - kBandTextRightMarginPx;
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };

    int rightmost = last; // where what lies further left must end
    if (!info.liveTimeText.isEmpty()) {
        info.liveTimePos.rx() = std::min(info.liveTimePos.x(), last - width(info.liveTimeText));
        if (info.liveTimePos.x() < first)
            info.liveTimeText.clear();
        else
            rightmost = info.liveTimePos.x() - kBandTextGapPx;
    }
    bool upload = !info.uploadText.isEmpty();
    if (upload) {
        const int shift = std::min(0, rightmost - (info.uploadPos.x() + width(info.uploadText)));
        info.uploadPos.rx() += shift;
        info.iconPos.rx() += shift;
        upload = std::min(info.iconPos.x(), info.uploadPos.x()) >= first;
    }
    const auto dropUpload = [&] {
        info.uploadText.clear();
        info.icon = QPixmap();
        upload = false;
    };
    if (!upload)
        dropUpload();
    const auto statusEnd = [&] {
        return upload ? std::min(info.iconPos.x(), info.uploadPos.x()) - kBandTextGapPx : rightmost;
    };
    const auto statusFits = [&] { return info.statusPos.x() + width(info.statusText) <= statusEnd(); };

    if (!info.titleText.isEmpty()) {
        // The title never runs into the status text.
        const int titleEnd = info.titlePos.x() + width(info.titleText) + kBandTextGapPx;
        info.statusPos.rx() = std::max(info.statusPos.x(), titleEnd);
        if (statusFits())
            return;
        info.statusPos.rx() = info.titlePos.x();
        info.titleText.clear();
    }
    if (statusFits())
        return;
    if (upload)
        dropUpload();
    if (statusFits())
        return;
    const int room = statusEnd() - info.statusPos.x();
    if (room >= kShortestStatusTextPx)
        info.statusText = metrics.elidedText(info.statusText, Qt::ElideRight, room);
    else
        info.statusText.clear();
}

} // namespace

class DesktopLiveRegionBoxWidgetPrivate {
public:
    QPointer<DEngineMgr> manager;
    QTimer followTimer;
    QTimer cpuTimer;
    QPointer<ScreenCapture> picker;
    QPointer<CalLiveTimeHelper> liveTimeCounter;
    WId followWnd = 0;
    QRect lastFollowRect;
    QMargins frame; // the followed window's, as last read
    QMargins refusedFrame; // told once in the log
    regiongeometry::BoxPlacement placement;
    bool selecting = false;
    int viewerCount = 0;
    // The last sample of the CPU timer: a repaint between two samples shows
    // it again instead of sampling a span too short to measure.
    int cpuLoad = 0;
    unsigned int uploadBitrate = 0;
    QPixmap uploadIcon;
    QString liveTimeText = QStringLiteral("00:00:00");

    // A press on the border or band: the move or resize starts at the first
    // motion with the button held, by the window manager or else by hand.
    // Handed over at the press, a release that came before the window
    // manager took the pointer would leave it waiting, and the box would
    // follow the pointer with no button held.
    enum class Drag { Idle, Pressed, ByWindowManager, ByHand };
    Drag drag = Drag::Idle;
    HitArea dragArea = HitArea::Client;
    QPoint dragStartGlobal;
    QRect dragStartGeometry;

    bool isLive() const { return manager && manager->isLiving(); }
};

DesktopLiveRegionBoxWidget::DesktopLiveRegionBoxWidget(DEngineMgr* manager)
    : QWidget(nullptr), m_d(std::make_unique<DesktopLiveRegionBoxWidgetPrivate>())
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    d->manager = manager;
    setAttribute(Qt::WA_DeleteOnClose, false);
    overlaywindow::applyFlags(this);
    setMouseTracking(true);
    setGeometry(QRect(QPoint(100, 100), kInitialSize));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->size();
        move((area.width() - kInitialSize.width()) / 2, (area.height() - kInitialSize.height()) / 2);
    }
    setMinimumSize(screengrab::tuning::kRegionBoxMinimumSide, screengrab::tuning::kRegionBoxMinimumSide);
    d->liveTimeCounter = new CalLiveTimeHelper(this);
    connect(d->liveTimeCounter, &CalLiveTimeHelper::sigLiveTimeText, this,
            &DesktopLiveRegionBoxWidget::on_sigLiveTimeText);
    d->uploadIcon = QPixmap(kUploadIcon);
    d->followTimer.setInterval(screengrab::tuning::kFollowIntervalMs);
    connect(&d->followTimer, &QTimer::timeout, this, &DesktopLiveRegionBoxWidget::onTraceFollowWndRect);
    d->cpuTimer.setInterval(screengrab::tuning::kCpuCheckIntervalMs);
    connect(&d->cpuTimer, &QTimer::timeout, this, &DesktopLiveRegionBoxWidget::onCheckCPUUsage);
    updateShape();
    logInfo("DesktopLiveRegionBoxWidget::DesktopLiveRegionBoxWidget");
}

DesktopLiveRegionBoxWidget::~DesktopLiveRegionBoxWidget()
{
    logInfo("DesktopLiveRegionBoxWidget::~DesktopLiveRegionBoxWidget");
    disconnect_all();
    m_d->followTimer.stop();
    m_d->cpuTimer.stop();
    delete m_d->picker;
}

QRect DesktopLiveRegionBoxWidget::captureRect() const
{
    return regiongeometry::insideOf(frameGeometry(), m_d->placement);
}

void DesktopLiveRegionBoxWidget::setCaptureArea(const QRect& captured)
{
    applyFrame(regiongeometry::boxAround(captured, m_d->placement));
}

void DesktopLiveRegionBoxWidget::applyFrame(const QRect& frame)
{
    // A pick smaller than the box's own minimum still captures exactly the pick.
    const int side = screengrab::tuning::kRegionBoxMinimumSide;
    setMinimumSize(std::min(side, frame.width()), std::min(side, frame.height()));
    setGeometry(frame);
}

void DesktopLiveRegionBoxWidget::setPlacement(const regiongeometry::BoxPlacement& placement)
{
    if (placement == m_d->placement)
        return;
    const QRect captured = captureRect();
    m_d->placement = placement;
    applyFrame(regiongeometry::boxAround(captured, placement));
    updateShape();
    update();
}

regiongeometry::BoxPlacement DesktopLiveRegionBoxWidget::placement() const
{
    return m_d->placement;
}

QRect DesktopLiveRegionBoxWidget::bandOnScreen() const
{
    return regiongeometry::bandIn(size(), m_d->placement).translated(frameGeometry().topLeft());
}

void DesktopLiveRegionBoxWidget::setFollowWindow(WId window)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    d->followWnd = window;
    d->frame = readFollowedFrame();
    // Clicks on the border reach the window's frame beneath while following.
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, window != 0);
    if (window != 0) {
        // The area the box frames now, so that the first tick finds no change.
        d->lastFollowRect = captureRect();
        d->followTimer.start();
    } else {
        d->followTimer.stop();
    }
}

WId DesktopLiveRegionBoxWidget::followWindow() const
{
    return m_d->followWnd;
}

QMargins DesktopLiveRegionBoxWidget::followedFrame() const
{
    return m_d->followWnd != 0 ? m_d->frame : QMargins();
}

QMargins DesktopLiveRegionBoxWidget::readFollowedFrame()
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    X11Windows* windows = d->manager ? d->manager->x11Windows() : nullptr;
    if (!windows || d->followWnd == 0)
        return QMargins();
    const QMargins frame = windows->frameExtentsOf(static_cast<Window>(d->followWnd));
    const int most = screengrab::tuning::kMostFrameSidePx;
    bool plausible = true;
    for (int side : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        plausible = plausible && side >= 0 && side <= most;
    if (plausible)
        return frame;
    // Read on every tick: told once for each figure.
    if (frame != d->refusedFrame) {
        d->refusedFrame = frame;
        logWarning("DesktopLiveRegionBoxWidget the followed window's frame %d,%d,%d,%d is no frame (a side below 0 "
                   "or over %d); the band goes beside the window itself",
                   frame.left(), frame.top(), frame.right(), frame.bottom(), most);
    }
    return QMargins();
}

bool DesktopLiveRegionBoxWidget::isFollowing() const
{
    return m_d->followTimer.isActive();
}

void DesktopLiveRegionBoxWidget::setFullScreenMode(bool fullScreen)
{
    m_d->placement.fullScreen = fullScreen;
    updateShape();
    update();
}

bool DesktopLiveRegionBoxWidget::fullScreenMode() const
{
    return m_d->placement.fullScreen;
}

void DesktopLiveRegionBoxWidget::startCpuCheck()
{
    if (m_d->cpuTimer.isActive())
        return;
    pubfunc::GetCPUUsage();  // the baseline the first sample measures from
    m_d->cpuTimer.start();
}

void DesktopLiveRegionBoxWidget::setViewerCount(int count)
{
    m_d->viewerCount = count;
}

void DesktopLiveRegionBoxWidget::notifyNetUploadBitrate(unsigned int kbps)
{
    if (kbps >= kImplausibleKbps) {
        logInfo("DesktopLiveRegionBoxWidget::notifyNetUploadBitrate m_currentBitRate = %u", kbps);
        kbps = 0;
    }
    m_d->uploadBitrate = kbps;
}

unsigned int DesktopLiveRegionBoxWidget::uploadBitrate() const
{
    return m_d->uploadBitrate;
}

void DesktopLiveRegionBoxWidget::setLiving(bool living)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    if (!d->liveTimeCounter)
        return;
    if (living) {
        d->liveTimeCounter->start();
    } else {
        d->liveTimeCounter->stop();
        d->uploadBitrate = 0;
    }
}

bool DesktopLiveRegionBoxWidget::startRegionSelect()
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    if (!d->picker) {
        d->picker = new ScreenCapture(d->manager ? d->manager->x11Windows() : nullptr);
        connect(d->picker, &ScreenCapture::sigFinished, this, &DesktopLiveRegionBoxWidget::onScreenCaptureFinished);
    }
    d->lastFollowRect = QRect();
    setFollowWindow(0);
    d->placement = regiongeometry::BoxPlacement();
    updateShape();
    d->selecting = true;
    return d->picker->startCapture();
}

bool DesktopLiveRegionBoxWidget::isSelecting() const
{
    return m_d->selecting;
}

ScreenCapture* DesktopLiveRegionBoxWidget::picker() const
{
    return m_d->picker;
}

QString DesktopLiveRegionBoxWidget::liveTimeText() const
{
    return m_d->liveTimeText;
}

bool DesktopLiveRegionBoxWidget::shutDown()
{
    logInfo("DesktopLiveRegionBoxWidget::shutDown");
    m_d->followTimer.stop();
    m_d->cpuTimer.stop();
    return close();
}

void DesktopLiveRegionBoxWidget::onScreenCaptureFinished(bool isFinished)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    if (isFinished && d->picker) {
        setCaptureArea(d->picker->selectedRect());
        startCpuCheck();
    }
    // Also after a cancel: the box paints again when it is shown for a window.
    d->selecting = false;
    Q_EMIT sigSelectRegionFinish(isFinished);
}

void DesktopLiveRegionBoxWidget::followGone()
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    logInfo("DesktopLiveRegionBoxWidget::onTraceFollowWndRect m_hFollowWnd is un visable ");
    d->followTimer.stop();
    d->cpuTimer.stop();
    // After this tick: stopping deletes the box. A stop that came first
    // (the capture saw the window go too) has deleted it already.
    if (DEngineMgr* manager = d->manager) {
        QMetaObject::invokeMethod(
            manager, [manager, box = QPointer<DesktopLiveRegionBoxWidget>(this)] {
                if (box)
                    manager->endLiveOfClosedWindow();
            },
            Qt::QueuedConnection);
    }
}

void DesktopLiveRegionBoxWidget::onTraceFollowWndRect()
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    X11Windows* windows = d->manager ? d->manager->x11Windows() : nullptr;
    if (!windows || d->followWnd == 0)
        return;
    // Only a destroyed window ends the live: a minimised one, or one on
    // another workspace, keeps the box where it was.
    const std::optional<X11WindowGeometry> where = windows->geometryOf(static_cast<Window>(d->followWnd));
    if (!where) {
        followGone();
        return;
    }
    if (!where->viewable)
        return;
    const QRect onDesktop = regiongeometry::onDesktop(where->rootRect, QRect(QPoint(0, 0), windows->screenSize()));
    // The window manager may change the frame too (a window that loses its
    // title bar, or gets one).
    const QMargins frame = readFollowedFrame();
    if (onDesktop.isEmpty() || (onDesktop == d->lastFollowRect && frame == d->frame))
        return;
    d->lastFollowRect = onDesktop;
    d->frame = frame;
    setCaptureArea(onDesktop);
    // Placed by the window, not by hand: the band may go where there is room.
    if (d->manager)
        d->manager->windows().layoutWindows(DesktopLiveWindowPlacer::ChooseBandSide);
}

void DesktopLiveRegionBoxWidget::onCheckCPUUsage()
{
    m_d->cpuLoad = pubfunc::GetCPUUsage();
    update();
}

void DesktopLiveRegionBoxWidget::on_sigLiveTimeText(const QString& liveTime)
{
    m_d->liveTimeText = m_d->isLive() ? liveTime : QStringLiteral("00:00:00");
    update();
}

void DesktopLiveRegionBoxWidget::tellManagerMoved()
{
    if (m_d->manager) {
        m_d->manager->windows().repositionWindows();
        m_d->manager->restartPostTimer();
    }
}

void DesktopLiveRegionBoxWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    tellManagerMoved();
}

void DesktopLiveRegionBoxWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateShape();
    tellManagerMoved();
}

void DesktopLiveRegionBoxWidget::updateShape()
{
    setMask(shapeOf(size(), m_d->placement));
}

QRegion DesktopLiveRegionBoxWidget::shapeOf(const QSize& size, const regiongeometry::BoxPlacement& placement)
{
    const QRect border = regiongeometry::borderIn(size, placement);
    const QRect inside = border.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    QRegion shape = QRegion(border).subtracted(QRegion(inside));
    shape += regiongeometry::bandIn(size, placement);
    return shape;
}

HitArea DesktopLiveRegionBoxWidget::hitTest(const QSize& size, const QPoint& point, bool fullScreen)
{
    const int x = point.x();
    const int y = point.y();
    const int w = size.width();
    const int h = size.height();
    const bool left = x >= 1 && x < kBorderWidth;
    const bool right = x > w - kBorderWidth && x < w;
    const bool top = y >= 1 && y < kBorderWidth;
    const bool bottom = y > h - kBorderWidth && y < h;
    // Later rows of the table win: corners over edges, bottom over top.
    HitArea answer = fullScreen ? HitArea::Client : HitArea::Caption;
    if (left)
        answer = HitArea::Left;
    if (right)
        answer = HitArea::Right;
    if (top)
        answer = HitArea::Top;
    if (bottom)
        answer = HitArea::Bottom;
    if (left && top)
        answer = HitArea::TopLeft;
    if (right && top)
        answer = HitArea::TopRight;
    if (left && bottom)
        answer = HitArea::BottomLeft;
    if (right && bottom)
        answer = HitArea::BottomRight;
    return answer;
}

RegionBoxPaintInfo DesktopLiveRegionBoxWidget::paintInfoFor(const RegionBoxLook& look)
{
    RegionBoxPaintInfo info;
    const QRect border = regiongeometry::borderIn(look.size, look.placement);
    const QRect band = regiongeometry::bandIn(look.size, look.placement);
    info.lineColour = kOrange;
    // Along the middle of the 5-pixel border, so that a 5-pixel pen fills
    // the whole border and nothing inside it.
    const QRect middle = border.adjusted(kBorderWidth / 2, kBorderWidth / 2, -(kBorderWidth / 2), -(kBorderWidth / 2));
    info.borderLines = {QLine(middle.topLeft(), middle.topRight()), QLine(middle.topLeft(), middle.bottomLeft()),
                        QLine(middle.bottomLeft(), middle.bottomRight()), QLine(middle.bottomRight(), middle.topRight())};
    info.statusColour = kStatusColour;
    const QString viewers = QString::number(look.viewerCount);
    info.statusText = look.cpuLoad < 0 ? tr("viewer count: %1 cpu: detected failed").arg(viewers)
                                       : tr("viewer count: %1 cpu: %2").arg(viewers).arg(look.cpuLoad);
    info.bandRect = band;
    if (look.placement.compact()) {
        info.fillColour = kFullScreenGrey;
        info.font = QFont(kFontFamily);
        info.font.setPointSize(7);
        info.font.setBold(true);
        info.statusPos = band.topLeft() + QPoint(5, 13);
        fitBandTexts(info);
        return info;
    }
    // Text positions from the band's corner; the live parts from its right end.
    const QPoint at = band.topLeft();
    const int w = band.width();
    info.fillColour = kOrange;
    info.font = QFont(kFontFamily);
    info.font.setPointSize(10);
    info.titleText = tr("screen capture");
    info.titlePos = at + QPoint(10, 20);
    info.statusPos = at + QPoint(73, 20);
    if (!look.live) {
        fitBandTexts(info);
        return info;
    }
    info.liveColour = kLiveColour;
    info.liveTimePos = at + QPoint(w - 70, 20);
    info.liveTimeText = QStringLiteral("(%1)").arg(look.liveTimeText);
    const UploadPlace place = uploadPlaceFor(look.uploadKbps);
    info.icon = look.uploadIcon;
    info.iconPos = at + QPoint(w - place.iconFromRight, 9);
    info.uploadPos = at + QPoint(w - place.textFromRight, 20);
    info.uploadText = QStringLiteral("%1kb/s").arg(look.uploadKbps);
    fitBandTexts(info);
    return info;
}

RegionBoxPaintInfo DesktopLiveRegionBoxWidget::paintInfo() const
{
    const DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    RegionBoxLook look;
    look.size = size();
    look.placement = d->placement;
    look.live = d->isLive();
    look.viewerCount = d->viewerCount;
    look.cpuLoad = d->cpuLoad;
    look.uploadKbps = d->uploadBitrate;
    look.liveTimeText = d->liveTimeText;
    look.uploadIcon = d->uploadIcon;
    return paintInfoFor(look);
}

void DesktopLiveRegionBoxWidget::paintBox(QPainter& painter, const RegionBoxPaintInfo& info)
{
    QPen pen(info.lineColour, kBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.save();
    // Lines through the pixels' centres cover whole rows and columns.
    painter.translate(0.5, 0.5);
    painter.setPen(pen);
    for (const QLine& line : info.borderLines)
        painter.drawLine(line);
    painter.restore();
    painter.fillRect(info.bandRect, info.fillColour);
    painter.setFont(info.font);
    if (!info.titleText.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(info.titlePos, info.titleText);
    }
    painter.setPen(info.statusColour);
    painter.drawText(info.statusPos, info.statusText);
    if (!info.liveTimeText.isEmpty()) {
        painter.setPen(info.liveColour);
        painter.drawText(info.liveTimePos, info.liveTimeText);
    }
    if (!info.icon.isNull())
        painter.drawPixmap(info.iconPos, info.icon);
    if (!info.uploadText.isEmpty()) {
        painter.setPen(info.liveColour);
        painter.drawText(info.uploadPos, info.uploadText);
    }
}

void DesktopLiveRegionBoxWidget::paintEvent(QPaintEvent*)
{
    if (m_d->selecting)
        return;
    QPainter painter(this);
    paintBox(painter, paintInfo());
}

void DesktopLiveRegionBoxWidget::mousePressEvent(QMouseEvent* event)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    using Drag = DesktopLiveRegionBoxWidgetPrivate::Drag;
    // Whatever the last press began has ended: the window manager may have
    // had the release.
    d->drag = Drag::Idle;
    // A followed window places the box; the anchor does not.
    if (event->button() != Qt::LeftButton || d->followWnd != 0)
        return;
    const HitArea area = hitTest(size(), event->position().toPoint(), d->placement.fullScreen);
    if (area == HitArea::Client)
        return;
    d->drag = Drag::Pressed;
    d->dragArea = area;
    d->dragStartGlobal = event->globalPosition().toPoint();
    d->dragStartGeometry = geometry();
    event->accept();
}

void DesktopLiveRegionBoxWidget::startDrag()
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    using Drag = DesktopLiveRegionBoxWidgetPrivate::Drag;
    QWindow* handle = windowHandle();
    const Qt::Edges edges = edgesOf(d->dragArea);
    const bool systemDoesIt = handle && (edges ? handle->startSystemResize(edges) : handle->startSystemMove());
    d->drag = systemDoesIt ? Drag::ByWindowManager : Drag::ByHand;
}

void DesktopLiveRegionBoxWidget::mouseMoveEvent(QMouseEvent* event)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    using Drag = DesktopLiveRegionBoxWidgetPrivate::Drag;
    if (d->drag == Drag::Idle)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        d->drag = Drag::Idle;
        return;
    }
    if (d->drag == Drag::Pressed)
        startDrag();
    if (d->drag != Drag::ByHand)
        return;
    const QPoint delta = event->globalPosition().toPoint() - d->dragStartGlobal;
    const Qt::Edges edges = edgesOf(d->dragArea);
    if (edges)
        setGeometry(resizedGeometry(d->dragStartGeometry, edges, delta, minimumSize(), maximumSize()));
    else
        move(d->dragStartGeometry.topLeft() + delta);
}

void DesktopLiveRegionBoxWidget::mouseReleaseEvent(QMouseEvent* event)
{
    DesktopLiveRegionBoxWidgetPrivate* d = m_d.get();
    using Drag = DesktopLiveRegionBoxWidgetPrivate::Drag;
    if (event->button() != Qt::LeftButton || d->drag == Drag::Idle)
        return;
    // The release reached the box after the move was handed over: the
    // button was up before the window manager took the pointer, and it
    // would wait for a release that has passed.
    if (d->drag == Drag::ByWindowManager)
        windowsystem::cancelSystemMoveResize(this);
    d->drag = Drag::Idle;
    event->accept();
}
