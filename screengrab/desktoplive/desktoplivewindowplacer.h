#pragma once
// The desktop-live windows of one desktop live: it makes them from their
// layouts (start-live settings window, region box, toolbar and mini bar,
// recording indicator, status tip, stop confirmation), places them around
// the region box (overlaylayout.h), keeps the bars on top, shows the status
// tips and closes them all at the end; after the end, the tip that tells
// why a live ended. The windows' requests go to the manager, which decides
// what they mean for the engine. GUI thread only.
//
// The program's other windows (the application's main and chat windows,
// which live in this process as Qt top-level widgets) are watched while
// the overlay exists: when one shows, hides, moves or changes its size, the
// status windows are placed again, off it where the screen leaves room.

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class DEngineMgr;
class DesktopLiveMinBarWindow;
class DesktopLiveRegionBoxWidget;
class DesktopLiveWindowPlacerPrivate;
class DesktopVelvaneBarWindow;
class RecordingStatusWindow;
class StartLiveSettingsWindow;
class StatusTipWindow;
class TipMessageWindow;
class QWidget;

class DesktopLiveWindowPlacer : public QObject {
    Q_OBJECT

public:
    // Whether placing the windows may move the box's band to another side.
    enum BandChoice { KeepBandSide = 1, ChooseBandSide = 2 };

    explicit DesktopLiveWindowPlacer(DEngineMgr& manager);
    ~DesktopLiveWindowPlacer() override;
    DesktopLiveWindowPlacer(const DesktopLiveWindowPlacer&) = delete;
    DesktopLiveWindowPlacer& operator=(const DesktopLiveWindowPlacer&) = delete;

    // Made when missing (else its window search starts again), shown on top.
    void showStartLiveSettingWindow();
    // The region box, recording indicator and status tip, each made when
    // missing, none shown.
    void prepareOverlayWindows();
    // Made on first use, with its clicks wired to the manager.
    void showToolbar();
    void showRecordingStatus();
    void hideRecordingStatus();
    // The status tip shows `text` for `showMs` (the warning icon or not).
    void tip(const QString& text, bool warning, int showMs);
    // One question at a time, answered through the manager's slots: a
    // replaced question, or one closed by its close box, counts as cancel.
    void askToConfirm(const QString& text, const char* okSlot, const char* cancelSlot);
    // The question was answered with OK: its own close is no cancel.
    void forgetConfirmDialog();
    // Why the live ended, in the program's tip window, centred on the
    // screen; it outlives the other windows and closes with its OK.
    void tellLiveEnded(const QString& text, const QString& secondLine);
    TipMessageWindow* endTip() const;
    // While a window is followed: the toolbar and mini bar stay on top.
    void keepBarsOnTop();
    void closeAllWindows();

    // The region box's frame on the screen; null without a box.
    QRect boxRect() const;
    // Places the box's band, the toolbar or mini bar, the recording
    // indicator and the status tip around what is captured, on its screen,
    // none over another.
    void layoutWindows(BandChoice choice);
    // The box moved by hand: the others follow, the band stays on its side.
    void repositionWindows();

    // The windows while they exist (null otherwise).
    StartLiveSettingsWindow* settingsWindow() const;
    DesktopLiveRegionBoxWidget* regionBox() const;
    DesktopVelvaneBarWindow* toolbar() const;
    DesktopLiveMinBarWindow* minBar() const;
    RecordingStatusWindow* recordingStatus() const;
    StatusTipWindow* statusTip() const;
    TipMessageWindow* confirmDialog() const;

    // The frames of the program's shown windows other than those made here,
    // menus and tooltips aside.
    std::vector<QRect> programWindows() const;

public slots:
    void onToolBarMaxBtnClicked();
    void onToolBarMinBtnClicked();
    void onSwitchRegionBoxTo(bool fullScreen);
    void onSetAllWindowToTop();
    void on_sigRecordStatusText(const QString& text, int showTime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether `widget` is one of the windows made here.
    bool isOwnWindow(const QWidget* widget) const;
    // Whether `widget` is another window of the program that the anchor
    // sees and works in.
    bool isProgramWindow(const QWidget* widget) const;
    void watchProgramWindows(bool watch);

    std::unique_ptr<DesktopLiveWindowPlacerPrivate> m_d;
};
