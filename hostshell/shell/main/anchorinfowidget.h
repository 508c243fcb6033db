#pragma once
// The anchor's profile in the main window: head image (a click opens the
// anchor's page on the platform's site), nickname and subscribers, with
// placeholders ("loading...", "subscriber:0") until the platform's answer.
// From the first change of the profile while logged in it asks the
// platform for the profile again every 30 s. The head image comes through
// the program's bounded HTTP downloads (a reply that never ends is given
// up with its connection); a new address forgets the one before.

#include "uicontrol.h"

#include <QByteArray>

class AnchorInfoWidgetPrivate;
class DataCenter;
class HttpRequestDelegate;
class ServerCommu;

class AnchorInfoWidget : public UIControl {
    Q_OBJECT

public:
    explicit AnchorInfoWidget(QGraphicsItem* parent = nullptr);
    ~AnchorInfoWidget() override;

    static UIControl* creatorOfAnchorInfoWidget(UIControl* parent);

    // Follows the profile in the store; the refresh asks the request sender.
    void init(DataCenter* dataCenter, ServerCommu* serverCommu);
    bool isRefreshTimerActive() const;

public slots:
    void on_sigUserInfoChanged();
    void on_headImageControl_clicked();
    void on_updateAnchorInfoTimer_timeout();
    void on_headImageDownloaded(HttpRequestDelegate* download, bool succeeded, const QByteArray& body);

protected:
    void ui_setup() override;

private:
    UI_DECLARE_PRIVATE(AnchorInfoWidget)
    void refresh();
    void showHeadImage(const QString& address);
};
