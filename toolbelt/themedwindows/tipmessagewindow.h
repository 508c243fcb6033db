#pragma once
// The common message box: one or two lines of text, an OK button and
// optionally a Cancel button, sized to the text. It deletes itself once a
// button closes it, so callers keep at most a guarded pointer to it.

#include "basethemewindow.h"

class UIButtonControl;
class UILabelControl;
class UIStackedControl;

class TOOLBELT_EXPORT TipMessageWindow : public BaseThemeWindow {
    Q_OBJECT

public:
    explicit TipMessageWindow(QWidget* parent = nullptr);
    ~TipMessageWindow() override;

    static UIBaseWindow* creatorOfTipMessageWindow(UIBaseWindow* parent);

    // Built from its layout file; null (with a log line from the builder)
    // when that fails.
    static TipMessageWindow* createWindow(UIBaseWindow* parent);
    // Made, filled, shown window-modal without waiting, centred on the
    // parent or the screen; null when it cannot be built.
    static TipMessageWindow* pop(const QString& text1, const QString& text2, bool twoButtons, UIBaseWindow* parent,
                                 const QString& title);

    // A second line shows both on the two-line page; the window is as wide
    // as the wider text needs, at least 350, and at most as wide as its
    // screen, where a longer text is cut in its middle.
    void setContent(const QString& text1, const QString& text2, bool twoButtons, const QString& title);
    void setTitle(const QString& title);
    // Two buttons show when the Cancel text is not empty.
    void setButtonText(const QString& ok, const QString& cancel);
    void setButtonImagePath(const QString& ok, const QString& cancel);

    static TypeElement<UIBaseWindowCreator> s_creatorTipMessageWindow;

signals:
    void sigOkClicked();
    void sigCancelClicked();

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    void ui_setup() override;

private:
    void layoutButtons(bool twoButtons);

    // The layout's controls, looked up once it is built; null without it.
    UIStackedControl* m_textStack = nullptr;
    UILabelControl* m_singleLine = nullptr;
    UILabelControl* m_firstLine = nullptr;
    UILabelControl* m_secondLine = nullptr;
    UIButtonControl* m_okButton = nullptr;
    UIButtonControl* m_cancelButton = nullptr;
};
