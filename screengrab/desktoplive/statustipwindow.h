#pragma once
// A short message with an icon, normal or warning, that closes itself after
// a given time; a new message restarts the time. Its owner places it.

#include "uiwindow.h"

#include <QTimer>

class UIImageControl;
class UILabelControl;

class StatusTipWindow : public UIWindow {
    Q_OBJECT

public:
    static constexpr int kHeight = 50;
    // Room beside the text: margins, the icon and the gap after it.
    static constexpr int kTextPadding = 50;

    explicit StatusTipWindow(QWidget* parent = nullptr);
    ~StatusTipWindow() override;

    static UIBaseWindow* creatorOfStatusTipWindow(UIBaseWindow* parent);

    void init();
    // Sets the text, the icon and the size (text width + 50, 50) and
    // restarts the close time; showing and placing are the caller's.
    void showTip(const QString& text, bool warning, int showTimeMs);

    QString text() const;
    bool isWarning() const { return m_warning; }
    const QTimer& closeTimer() const { return m_closeTimer; }

public slots:
    void onDelayToClose();

protected:
    void ui_setup() override;

private:
    UIImageControl* m_tipImage = nullptr;
    UILabelControl* m_tipTextLabel = nullptr;
    QTimer m_closeTimer;
    bool m_warning = false;
};
