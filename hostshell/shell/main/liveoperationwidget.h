#pragma once
// The main window's live buttons and the buttons of the companion windows
// and the scene's layers, following the account and the live state:
//
//   anchor      start (state 0), cancel (1 to 4), stop (5); every companion
//               button on
//   no anchor   the apply button and the access text; every companion
//               button off, its tooltip saying why
//
// Preview and the layer buttons below state 2 only say, in a tip, that no
// live runs yet.

#include "uicontrol.h"

#include <array>

class CastkitProxy;
class DataCenter;
class LiveLogic;
class LiveOperationWidgetPrivate;

class LiveOperationWidget : public UIControl {
    Q_OBJECT

public:
    // The pages of the live buttons' stack.
    enum Page { StartPage = 0, CancelPage = 1, StopPage = 2, ApplyPage = 3 };

    explicit LiveOperationWidget(QGraphicsItem* parent = nullptr);
    ~LiveOperationWidget() override;

    static UIControl* creatorOfLiveOperationWidget(UIControl* parent);

    // Follows the account and the live state in the store; its buttons go to
    // the live logic and the facade bridge.
    void init(DataCenter* dataCenter, LiveLogic* liveLogic, CastkitProxy* castkitProxy);

public slots:
    void on_sigUserInfoChanged();
    void on_sigLiveStateChanged();
    void on_startLiveButton_clicked();
    void on_cancelLiveButton_clicked();
    void on_stopLiveButton_clicked();
    void on_applyButton_clicked();
    void on_settingButton_clicked();
    void on_roomManagerButton_clicked();
    void on_previewButton_clicked();
    void on_addCameraButton_clicked();
    void on_addTextButton_clicked();
    void on_addImageButton_clicked();

protected:
    void ui_setup() override;

private:
    UI_DECLARE_PRIVATE(LiveOperationWidget)
    void refresh();
    // Preview, settings, room manager and the three layer buttons.
    std::array<class UIButtonControl*, 6> companionButtons() const;
    // The preview button's step: true when a live runs (and the preview opened).
    bool openPreview();
    void showLiveNotStartedTip();
};
