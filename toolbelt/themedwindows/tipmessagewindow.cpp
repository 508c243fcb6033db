/*
 * Builds a message box from a layout file, fits it to its text and signals which button was
 * clicked. pop() runs the whole path: createWindow() builds the layout, setContent() measures and
 * fills it, and the window is then shown without blocking. ui_setup() finds the controls by name
 * and connects the buttons; until it has run, the control pointers are null and the methods that
 * fill the controls skip them.
 */
#include "tipmessagewindow.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"
#include "uistackedcontrol.h"
#include "xmluibuilder.h"

#include <QFontMetricsF>
#include <QScreen>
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
// Room left on each side when a text is wider than the screen: the window
// then takes the screen's width less this and its texts are cut in the
// middle, so that their start and their end (a path, a reason) both show.
constexpr int kScreenMargin = 20;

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
    // The layout may have produced another window type. That window is deleted here because the
    // caller gets only null and could not free it; when the build itself failed, deleting null
    // does nothing.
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
    // Makes this window count when Qt decides whether the last window has closed and the
    // application may quit.
    tip->setAttribute(Qt::WA_QuitOnClose);
    tip->setContent(text1, text2, twoButtons, title);
    tip->showModalAsync(true, true);
    return tip;
}

void TipMessageWindow::setContent(const QString& text1, const QString& text2, bool twoButtons, const QString& title)
{
    // Unless all four text controls were found, nothing changes, title and buttons included.
    if (!m_textStack || !m_singleLine || !m_firstLine || !m_secondLine)
        return;
    // The single-line label's font measures the texts of both pages, so the widths are right only
    // while the three labels share that font.
    const QFont font = m_singleLine->font();
    int width = qMax(textWidth(font, text1), textWidth(font, text2));
    const QScreen* shownOn = screen();
    // On a screen 1920 wide the text may take 1920 - 40 - 180 = 1700, which makes the window 1880
    // wide at most. Without a screen there is no limit.
    const int widest = shownOn ? shownOn->availableGeometry().width() - 2 * kScreenMargin - kTextPadding : width;
    // The floor of 0 matters on a screen narrower than 220, where the limit turns negative.
    width = qMax(qMin(width, widest), 0);
    const QFontMetricsF metrics(font);
    const auto fitted = [&](const QString& text) { return metrics.elidedText(text, Qt::ElideMiddle, width); };
    // A text 100 wide needs 280 and gets the minimum of 350; one 400 wide gets 580.
    setFixSize(QSize(qMax(width + kTextPadding, kMinimumWidth), kHeight));
    setWindowTitleText(title);
    m_textStack->setFixWidth(width);
    if (text2.isEmpty()) {
        m_singleLine->setText(fitted(text1));
        m_textStack->setCurrentIndex(kSingleLinePage);
    } else {
        m_firstLine->setText(fitted(text1));
        m_secondLine->setText(fitted(text2));
        m_textStack->setCurrentIndex(kTwoLinePage);
    }
    layoutButtons(twoButtons);
}

void TipMessageWindow::setTitle(const QString& title)
{
    setWindowTitleText(title);
}

void TipMessageWindow::setButtonText(const QString& ok, const QString& cancel)
{
    if (m_okButton)
        m_okButton->setText(ok);
    if (m_cancelButton)
        m_cancelButton->setText(cancel);
    // This overrides the button choice made in setContent(), so the later of the two calls decides
    // whether Cancel shows.
    layoutButtons(!cancel.isEmpty());
}

void TipMessageWindow::setButtonImagePath(const QString& ok, const QString& cancel)
{
    if (m_okButton)
        m_okButton->setImagePath(ok);
    if (m_cancelButton)
        m_cancelButton->setImagePath(cancel);
}

// Without Cancel, its width and the spacing of OK both drop to 0, so that neither takes up room.
void TipMessageWindow::layoutButtons(bool twoButtons)
{
    if (m_okButton) {
        m_okButton->setFixWidth(kButtonWidth);
        m_okButton->setItemSpacing(twoButtons ? kButtonSpacing : 0);
    }
    if (m_cancelButton) {
        m_cancelButton->setVisible(twoButtons);
        m_cancelButton->setFixWidth(twoButtons ? kButtonWidth : 0);
    }
}

void TipMessageWindow::on_okButton_clicked()
{
    // Emitted before close(), so directly connected slots run while the window is still open.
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
    m_textStack = findRequiredChild<UIStackedControl>(this, QStringLiteral("textStackedWidget"));
    m_singleLine = findRequiredChild<UILabelControl>(this, QStringLiteral("text11"));
    m_firstLine = findRequiredChild<UILabelControl>(this, QStringLiteral("text21"));
    m_secondLine = findRequiredChild<UILabelControl>(this, QStringLiteral("text22"));
    m_okButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton"));
    m_cancelButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton"));
    if (m_okButton)
        connect(m_okButton, &UIButtonControl::clicked, this, &TipMessageWindow::on_okButton_clicked);
    if (m_cancelButton)
        connect(m_cancelButton, &UIButtonControl::clicked, this, &TipMessageWindow::on_cancelButton_clicked);
}
