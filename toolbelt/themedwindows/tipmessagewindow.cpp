#include "tipmessagewindow.h"

#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uistackedcontrol.h"
#include "xmluibuilder.h"

#include <QFontMetricsF>
#include <QtMath>

TypeElement<UIBaseWindowCreator> TipMessageWindow::s_creatorTipMessageWindow(
    L"TipMessageWindow", &TipMessageWindow::creatorOfTipMessageWindow);

namespace {

const QString kLayout = QStringLiteral(":/layout/tipmessagewindow.xml");
// Room beside the text for the margins and the spacers around it.
constexpr int kTextPadding = 180;
constexpr int kMinimumWidth = 350;
constexpr int kHeight = 194;
constexpr int kButtonWidth = 100;
constexpr int kButtonSpacing = 20;
constexpr int kSingleLinePage = 0;
constexpr int kTwoLinePage = 1;

// Whole pixels, rounded up, so a label of that width never cuts the text.
int textWidth(const QFont& font, const QString& text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace

TipMessageWindow::TipMessageWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
}

TipMessageWindow::~TipMessageWindow() = default;

UIBaseWindow* TipMessageWindow::creatorOfTipMessageWindow(UIBaseWindow* parent)
{
    return new TipMessageWindow(parent);
}

TipMessageWindow* TipMessageWindow::createWindow(UIBaseWindow* parent)
{
    UIBaseWindow* window = XmlUIBuilder::createFromFile(kLayout, parent);
    auto* tip = qobject_cast<TipMessageWindow*>(window);
    if (!tip)
        delete window;
    return tip;
}

TipMessageWindow* TipMessageWindow::pop(const QString& text1, const QString& text2, bool twoButtons,
                                        UIBaseWindow* parent, const QString& title)
{
    TipMessageWindow* tip = createWindow(parent);
    if (!tip)
        return nullptr;
    tip->setAttribute(Qt::WA_QuitOnClose);
    tip->setContent(text1, text2, twoButtons, title);
    tip->showModalAsync(true, true);
    return tip;
}

void TipMessageWindow::setContent(const QString& text1, const QString& text2, bool twoButtons, const QString& title)
{
    auto* stack = findChild<UIStackedControl*>(QStringLiteral("textStackedWidget"));
    auto* text11 = findChild<UILabelControl*>(QStringLiteral("text11"));
    auto* text21 = findChild<UILabelControl*>(QStringLiteral("text21"));
    auto* text22 = findChild<UILabelControl*>(QStringLiteral("text22"));
    if (!stack || !text11 || !text21 || !text22)
        return;
    const QFont font = text11->font();
    const int width = qMax(textWidth(font, text1), textWidth(font, text2));
    setFixSize(QSize(qMax(width + kTextPadding, kMinimumWidth), kHeight));
    setWindowTitleText(title);
    stack->setFixWidth(width);
    if (text2.isEmpty()) {
        text11->setText(text1);
        stack->setCurrentIndex(kSingleLinePage);
    } else {
        text21->setText(text1);
        text22->setText(text2);
        stack->setCurrentIndex(kTwoLinePage);
    }
    layoutButtons(twoButtons);
}

void TipMessageWindow::setTitle(const QString& title)
{
    setWindowTitleText(title);
}

void TipMessageWindow::setButtonText(const QString& ok, const QString& cancel)
{
    auto* okButton = findChild<UIButtonControl*>(QStringLiteral("okButton"));
    auto* cancelButton = findChild<UIButtonControl*>(QStringLiteral("cancelButton"));
    if (okButton)
        okButton->setText(ok);
    if (cancelButton)
        cancelButton->setText(cancel);
    layoutButtons(!cancel.isEmpty());
}

void TipMessageWindow::setButtonImagePath(const QString& ok, const QString& cancel)
{
    if (auto* okButton = findChild<UIButtonControl*>(QStringLiteral("okButton")))
        okButton->setImagePath(ok);
    if (auto* cancelButton = findChild<UIButtonControl*>(QStringLiteral("cancelButton")))
        cancelButton->setImagePath(cancel);
}

void TipMessageWindow::layoutButtons(bool twoButtons)
{
    auto* okButton = findChild<UIButtonControl*>(QStringLiteral("okButton"));
    auto* cancelButton = findChild<UIButtonControl*>(QStringLiteral("cancelButton"));
    if (okButton) {
        okButton->setFixWidth(kButtonWidth);
        okButton->setItemSpacing(twoButtons ? kButtonSpacing : 0);
    }
    if (cancelButton) {
        cancelButton->setVisible(twoButtons);
        cancelButton->setFixWidth(twoButtons ? kButtonWidth : 0);
    }
}

void TipMessageWindow::on_okButton_clicked()
{
    Q_EMIT sigOkClicked();
    close();
}

void TipMessageWindow::on_cancelButton_clicked()
{
    Q_EMIT sigCancelClicked();
    close();
}

void TipMessageWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    if (auto* okButton = findChild<UIButtonControl*>(QStringLiteral("okButton")))
        connect(okButton, &UIButtonControl::clicked, this, &TipMessageWindow::on_okButton_clicked);
    if (auto* cancelButton = findChild<UIButtonControl*>(QStringLiteral("cancelButton")))
        connect(cancelButton, &UIButtonControl::clicked, this, &TipMessageWindow::on_cancelButton_clicked);
}
