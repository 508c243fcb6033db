#pragma once
// The toolbar above the region box while broadcasting from the desktop:
// start or stop the live, the camera, local recording, the settings, chat,
// preview and gift windows, full screen, and shrinking to the mini bar.
// Each click updates the button where the click alone decides it and
// emits a signal; the engine manager answers through the setters. Play
// and record wait after a click until that answer.

#include "iscreengrab.h"
#include "uiwindow.h"

class DesktopVelvaneBarWindowPrivate;
class UIButtonControl;

class DesktopVelvaneBarWindow : public UIWindow, public sigslot::has_slots {
    Q_OBJECT

public:
    enum PlayState { NotLive = 0, Live = 1, PlayWaiting = 2 };
    enum RecordState { NotRecording = 0, Recording = 1, RecordWaiting = 2 };
    // The width a removed button gives back.
    static constexpr int kButtonWidth = 36;

    explicit DesktopVelvaneBarWindow(QWidget* parent = nullptr);
    ~DesktopVelvaneBarWindow() override;

    static UIBaseWindow* creatorOfDesktopVelvaneBarWindow(UIBaseWindow* parent);

    // Wires the buttons; without full screen over a followed window, and
    // never with the gift button.
    void init(bool followsWindow);

    void setPlayState(bool live);
    void setCameraOpened(bool opened);
    void setRecordState(bool recording);
    void setSettingWindowShown(bool shown);
    void setPreviewWindowShown(bool shown);
    void setGiftWindowShown(bool shown);
    void setChatWindowShown(bool shown);

    int playState() const;
    int recordState() const;
    int camState() const;
    int optionsState() const;
    int fullscreenState() const;
    int previewState() const;
    int giftState() const;
    int chatState() const;
    // One of the nine by objectName ("play_btn", ...); null when the layout
    // had none of that name.
    UIButtonControl* button(const QString& objectName) const;

signals:
    void sigPlayBtnClicked(bool on);
    void sigRecordBtnClicked(bool on);
    void sigOptionsBtnClicked(bool on);
    void sigFullscreenBtnClicked(bool on);
    void sigPreviewBtnClicked(bool on);
    void sigGiftBtnClicked(bool on);
    void sigChatBtnClicked(bool on);
    void sigCamBtnClicked(bool on);
    void sigMinBtnClicked();
    void sigOnToolbarMove(int x, int y);
    void sigRecordStatusText(const QString& text, int showTime);

private slots:
    void on_play_btn_clicked();
    void on_cam_btn_clicked();
    void on_record_btn_clicked();
    void on_options_btn_clicked();
    void on_fullscreen_btn_clicked();
    void on_min_btn_clicked();
    void on_preview_btn_clicked();
    void on_gift_btn_clicked();
    void on_chat_btn_clicked();

protected:
    // Finds the buttons and their row.
    void ui_setup() override;
    void moveEvent(QMoveEvent* event) override;

private:
    UI_DECLARE_PRIVATE(DesktopVelvaneBarWindow)
    struct WindowToggle;
    void removeButton(UIButtonControl* button);
    // Turns the window's button the other way and tells it.
    void clickToggle(WindowToggle& toggle, void (DesktopVelvaneBarWindow::*signal)(bool));
};
