/*
 * Keeps a state, a look and a tooltip for the toolbar's buttons and turns clicks into signals that
 * mostly carry the new state asked for. ui_setup finds the buttons by name and must run before
 * init, which connects them and takes out up to two. The play and record slots hold a waiting
 * state until setPlayState or setRecordState replaces it, while the camera, full screen and window
 * buttons flip at once. The setters emit none of the click signals, so an answer does not come
 * back as a new request.
 */
#include "desktopvelvanebarwindow.h"

#include "desktoplivetuning.h"
#include "logger.h"
#include "overlaywindow.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uitooltip.h"
#include "uiwindow_p.h"

#include <QMoveEvent>

namespace {

// Each pair shows what the next click will do, not what is going on: the stop image is on the
// button during a live, the camera close image while the camera is open.
const QString kPlayStartImage = QStringLiteral(":/theme/screengrab/play_start_btn.png");
const QString kPlayStopImage = QStringLiteral(":/theme/screengrab/play_stop_btn.png");
const QString kCameraOpenImage = QStringLiteral(":/theme/screengrab/camera_open.png");
const QString kCameraCloseImage = QStringLiteral(":/theme/screengrab/camera_close.png");
const QString kFullscreenImage = QStringLiteral(":/theme/screengrab/fullscreen_btn.png");
const QString kRestoreImage = QStringLiteral(":/theme/screengrab/restore_btn.png");

} // namespace

// A button that shows a window of the application: its state and its two
// tooltips, for the window hidden (open) and shown (close).
struct DesktopVelvaneBarWindow::WindowToggle {
    UIButtonControl* button = nullptr;
    int state = 0;
    // Both tips are kept as source texts and translated each time one is set.
    const char* openTip;
    const char* closeTip;
};

class DesktopVelvaneBarWindowPrivate : public UIWindowPrivate {
public:
    using WindowToggle = DesktopVelvaneBarWindow::WindowToggle;

    UIButtonControl* playBtn = nullptr;
    UIButtonControl* camBtn = nullptr;
    UIButtonControl* recordBtn = nullptr;
    UIButtonControl* minBtn = nullptr;
    UIButtonControl* fullscreenBtn = nullptr;
    UIControl* toolBarInner = nullptr;
    int playState = DesktopVelvaneBarWindow::NotLive;
    int camState = 0;
    int recordState = DesktopVelvaneBarWindow::NotRecording;
    int fullscreenState = 0;
    // QT_TRANSLATE_NOOP only marks the text for the translation files. Its context must stay the
    // class name, because applyToggle looks the text up through DesktopVelvaneBarWindow::tr.
    WindowToggle options{nullptr, 0, QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "open setting window"),
                         QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "close setting window")};
    WindowToggle preview{nullptr, 0, QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "open preview window"),
                         QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "close preview window")};
    WindowToggle gift{nullptr, 0, QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "open gift window"),
                      QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "close gift window")};
    WindowToggle chat{nullptr, 0, QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "open chat window"),
                      QT_TRANSLATE_NOOP("DesktopVelvaneBarWindow", "close chat window")};

    // Sets the state with its pressed look and tooltip.
    static void applyToggle(WindowToggle& toggle, bool shown)
    {
        // Without a button the state stays as it was too, so clickToggle would then report the old
        // state instead of the opposite one.
        if (!toggle.button)
            return;
        toggle.state = shown ? 1 : 0;
        toggle.button->setPressed(shown);
        toggle.button->setToolTip(DesktopVelvaneBarWindow::tr(shown ? toggle.closeTip : toggle.openTip));
    }
};

DesktopVelvaneBarWindow::DesktopVelvaneBarWindow(QWidget* parent)
    : UIWindow(*new DesktopVelvaneBarWindowPrivate, parent)
{
}

DesktopVelvaneBarWindow::~DesktopVelvaneBarWindow()
{
    // Cuts the sigslot connections into this object while it is still whole; Qt's own connections
    // end later, in QObject's destructor.
    disconnect_all();
}

UIBaseWindow* DesktopVelvaneBarWindow::creatorOfDesktopVelvaneBarWindow(UIBaseWindow* parent)
{
    return new DesktopVelvaneBarWindow(parent);
}

// Fills the pointers that init and the slots read. The rest of the class still checks them for
// null before use.
void DesktopVelvaneBarWindow::ui_setup()
{
    UIWindow::ui_setup();
    DesktopVelvaneBarWindowPrivate* d = d_func();
    const auto find = [this](const char* name) {
        return findRequiredChild<UIButtonControl>(this, QString::fromLatin1(name));
    };
    d->playBtn = find("play_btn");
    d->camBtn = find("cam_btn");
    d->recordBtn = find("record_btn");
    d->options.button = find("options_btn");
    d->minBtn = find("min_btn");
    d->fullscreenBtn = find("fullscreen_btn");
    d->preview.button = find("preview_btn");
    d->gift.button = find("gift_btn");
    d->chat.button = find("chat_btn");
    d->toolBarInner = findRequiredChild<UIControl>(this, QStringLiteral("toolBarInner"));
}

void DesktopVelvaneBarWindow::init(bool followsWindow)
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    overlaywindow::applyFlags(this);
    // One row per button: its slot and its first tooltip. The four window buttons start with their
    // open tip, which matches their state of 0. The rows hold untranslated texts of one context,
    // so the single tr() in the loop serves them all.
    const struct {
        UIButtonControl* button;
        void (DesktopVelvaneBarWindow::*slot)();
        const char* toolTip;
    } buttons[] = {
        {d->playBtn, &DesktopVelvaneBarWindow::on_play_btn_clicked, QT_TR_NOOP("Start live")},
        {d->camBtn, &DesktopVelvaneBarWindow::on_cam_btn_clicked, QT_TR_NOOP("add camera")},
        {d->recordBtn, &DesktopVelvaneBarWindow::on_record_btn_clicked, QT_TR_NOOP("video record")},
        {d->fullscreenBtn, &DesktopVelvaneBarWindow::on_fullscreen_btn_clicked, QT_TR_NOOP("full screen")},
        {d->minBtn, &DesktopVelvaneBarWindow::on_min_btn_clicked, QT_TR_NOOP("mini toolbar")},
        {d->options.button, &DesktopVelvaneBarWindow::on_options_btn_clicked, d->options.openTip},
        {d->preview.button, &DesktopVelvaneBarWindow::on_preview_btn_clicked, d->preview.openTip},
        {d->gift.button, &DesktopVelvaneBarWindow::on_gift_btn_clicked, d->gift.openTip},
        {d->chat.button, &DesktopVelvaneBarWindow::on_chat_btn_clicked, d->chat.openTip},
    };
    UIToolTip* toolTip = toolTipInstance();
    for (const auto& entry : buttons) {
        if (!entry.button)
            continue;
        // UniqueConnection keeps a repeated init from connecting a slot twice, which would make
        // one click count as two.
        connect(entry.button, &UIButtonControl::clicked, this, entry.slot, Qt::UniqueConnection);
        entry.button->setToolTip(tr(entry.toolTip));
        if (toolTip)
            toolTip->attachWidget(entry.button);
    }

    // A followed window sets the box's size: there is no full screen.
    if (followsWindow)
        removeButton(d->fullscreenBtn);
    // The pointer is kept after the removal, so button("gift_btn") still finds the button and
    // setGiftWindowShown still records its state.
    removeButton(d->gift.button);
}

// Takes the button out of its row and narrows both the row and the window by kButtonWidth. A
// button already hidden is skipped, so its width is not taken off twice. With full screen and gift
// both removed, the window ends 72 pixels narrower.
void DesktopVelvaneBarWindow::removeButton(UIButtonControl* button)
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    if (!button || !button->isVisible())
        return;
    if (d->toolBarInner) {
        d->toolBarInner->removeItem(button);
        d->toolBarInner->setFixWidth(d->toolBarInner->width() - kButtonWidth);
    }
    button->hide();
    setFixSize(QSize(width() - kButtonWidth, height()));
}

UIButtonControl* DesktopVelvaneBarWindow::button(const QString& objectName) const
{
    const DesktopVelvaneBarWindowPrivate* d = d_func();
    for (UIButtonControl* found : {d->playBtn, d->camBtn, d->recordBtn, d->options.button, d->minBtn,
                                   d->fullscreenBtn, d->preview.button, d->gift.button, d->chat.button}) {
        if (found && found->objectName() == objectName)
            return found;
    }
    return nullptr;
}

void DesktopVelvaneBarWindow::on_play_btn_clicked()
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    logInfo("DesktopVelvaneBarWindow::on_play_btn_clicked m_playBtnState=%d", d->playState);
    // One request at a time: the click waits for the manager's answer.
    if (d->playState == PlayWaiting)
        return;
    // Read before the next line overwrites the state: a click while Live sends false, one while
    // NotLive sends true.
    const bool start = d->playState == NotLive;
    // Set before the signal goes out: a directly connected receiver may call setPlayState during
    // the emit, and setting PlayWaiting afterwards would wipe out that answer and block the
    // button.
    d->playState = PlayWaiting;
    Q_EMIT sigPlayBtnClicked(start);
}

void DesktopVelvaneBarWindow::on_cam_btn_clicked()
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    // There is no waiting state here: a second click before setCameraOpened answers asks for the
    // opposite. The image and tooltip change only with that answer.
    d->camState = d->camState == 1 ? 0 : 1;
    const bool add = d->camState == 1;
    // A camera is added in the preview, where its settings open (they say
    // so when there is no camera): without the preview the request would
    // come to nothing. The preview opens first, as the main window's camera
    // button opens it.
    if (add && d->preview.button && d->preview.state == 0)
        clickToggle(d->preview, &DesktopVelvaneBarWindow::sigPreviewBtnClicked);
    // `add` was fixed before the preview signal, so a receiver that changes the camera state
    // meanwhile does not turn this request round.
    Q_EMIT sigCamBtnClicked(add);
}

void DesktopVelvaneBarWindow::on_record_btn_clicked()
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    // A start still waiting for its answer counts as not live, so recording is refused then as
    // well.
    if (d->playState != Live) {
        Q_EMIT sigRecordStatusText(tr("Start live before recoring!"), screengrab::tuning::kTipUntilReplacedMs);
        return;
    }
    if (d->recordState != RecordWaiting) {
        const bool start = d->recordState == NotRecording;
        d->recordState = RecordWaiting;
        if (d->recordBtn)
            d->recordBtn->setToolTip(tr("end record"));
        // The receiver may answer inside this emit. The test below therefore reads the state
        // again: if setRecordState(false) has already come, the button stays released.
        Q_EMIT sigRecordBtnClicked(start);
    }
    // The click let the button go: it shows "recording" until the answer
    // (a start or stop asked for waits for it, and a second click asks nothing).
    if (d->recordBtn && d->recordState != NotRecording)
        d->recordBtn->setPressed(true);
}

// Flips first and then sends the new state. With the preview at 0, a click sets 1, presses the
// button, shows the close tip and emits true; the next click emits false.
void DesktopVelvaneBarWindow::clickToggle(WindowToggle& toggle, void (DesktopVelvaneBarWindow::*signal)(bool))
{
    DesktopVelvaneBarWindowPrivate::applyToggle(toggle, toggle.state == 0);
    Q_EMIT(this->*signal)(toggle.state == 1);
}

void DesktopVelvaneBarWindow::on_options_btn_clicked()
{
    clickToggle(d_func()->options, &DesktopVelvaneBarWindow::sigOptionsBtnClicked);
}

void DesktopVelvaneBarWindow::on_preview_btn_clicked()
{
    clickToggle(d_func()->preview, &DesktopVelvaneBarWindow::sigPreviewBtnClicked);
}

void DesktopVelvaneBarWindow::on_gift_btn_clicked()
{
    clickToggle(d_func()->gift, &DesktopVelvaneBarWindow::sigGiftBtnClicked);
}

void DesktopVelvaneBarWindow::on_chat_btn_clicked()
{
    clickToggle(d_func()->chat, &DesktopVelvaneBarWindow::sigChatBtnClicked);
}

void DesktopVelvaneBarWindow::on_fullscreen_btn_clicked()
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    // No setter corrects this state, so it follows the clicks alone and flips even when the button
    // is missing.
    d->fullscreenState = d->fullscreenState == 1 ? 0 : 1;
    if (d->fullscreenBtn) {
        const bool full = d->fullscreenState == 1;
        d->fullscreenBtn->setImagePath(full ? kRestoreImage : kFullscreenImage);
        d->fullscreenBtn->setToolTip(full ? tr("restore") : tr("full screen"));
    }
    Q_EMIT sigFullscreenBtnClicked(d->fullscreenState == 1);
}

void DesktopVelvaneBarWindow::on_min_btn_clicked()
{
    Q_EMIT sigMinBtnClicked();
}

void DesktopVelvaneBarWindow::setPlayState(bool live)
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    if (!d->playBtn)
        return;
    d->playBtn->setImagePath(live ? kPlayStopImage : kPlayStartImage);
    d->playBtn->setToolTip(live ? tr("Stop live") : tr("Start live"));
    d->playState = live ? Live : NotLive;
}

void DesktopVelvaneBarWindow::setCameraOpened(bool opened)
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    if (!d->camBtn)
        return;
    d->camBtn->setImagePath(opened ? kCameraCloseImage : kCameraOpenImage);
    d->camBtn->setToolTip(opened ? tr("delete camera") : tr("add camera"));
    d->camState = opened ? 1 : 0;
}

void DesktopVelvaneBarWindow::setRecordState(bool recording)
{
    DesktopVelvaneBarWindowPrivate* d = d_func();
    if (!d->recordBtn)
        return;
    // Ends RecordWaiting whether the request was granted or not; the lines below then drop or keep
    // the pressed look that the click slot forced.
    d->recordState = recording ? Recording : NotRecording;
    d->recordBtn->setPressed(recording);
    d->recordBtn->setToolTip(recording ? tr("end record") : tr("video record"));
}

// This and the three setters below bring a button in line with its window when that was shown or
// closed by other means than the button.
void DesktopVelvaneBarWindow::setSettingWindowShown(bool shown)
{
    DesktopVelvaneBarWindowPrivate::applyToggle(d_func()->options, shown);
}

void DesktopVelvaneBarWindow::setPreviewWindowShown(bool shown)
{
    DesktopVelvaneBarWindowPrivate::applyToggle(d_func()->preview, shown);
}

void DesktopVelvaneBarWindow::setGiftWindowShown(bool shown)
{
    DesktopVelvaneBarWindowPrivate::applyToggle(d_func()->gift, shown);
}

void DesktopVelvaneBarWindow::setChatWindowShown(bool shown)
{
    DesktopVelvaneBarWindowPrivate::applyToggle(d_func()->chat, shown);
}

int DesktopVelvaneBarWindow::playState() const { return d_func()->playState; }
int DesktopVelvaneBarWindow::recordState() const { return d_func()->recordState; }
int DesktopVelvaneBarWindow::camState() const { return d_func()->camState; }
int DesktopVelvaneBarWindow::optionsState() const { return d_func()->options.state; }
int DesktopVelvaneBarWindow::fullscreenState() const { return d_func()->fullscreenState; }
int DesktopVelvaneBarWindow::previewState() const { return d_func()->preview.state; }
int DesktopVelvaneBarWindow::giftState() const { return d_func()->gift.state; }
int DesktopVelvaneBarWindow::chatState() const { return d_func()->chat.state; }

void DesktopVelvaneBarWindow::moveEvent(QMoveEvent* event)
{
    UIWindow::moveEvent(event);
    // The signal carries the step, not the position: a move from (100, 50) to (110, 45) sends 10
    // and -5. A move made by code is reported just like a drag.
    const QPoint offset = event->pos() - event->oldPos();
    Q_EMIT sigOnToolbarMove(offset.x(), offset.y());
}
