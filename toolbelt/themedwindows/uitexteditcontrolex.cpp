/*
 * Keeps a character counter above a text edit, shown by a separate QLabel on the graphics view.
 * ui_setup() makes and fills the label; after that, text changes rewrite it through
 * on_textChanged(), while moves, resizes, scene changes and visibility changes place it again
 * through placeTextInfo(). The label can be missing, because the counter is off or the view was
 * destroyed, so both methods check for it first.
 */
#include "uitexteditcontrolex.h"

#include "uitexteditcontrol_p.h"

#include <QGraphicsSceneResizeEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QPointer>

TypeElement<UIControlCreator> UITextEditControlEx::s_creatorUITextEditControlEx(
    L"UITextEditControlEx", &UITextEditControlEx::creatorOfUITextEditControlEx);

namespace {

constexpr int kDefaultSpace = 6;
constexpr int kLabelWidth = 80;
constexpr int kLabelHeight = 14;
// The label's right edge stays this far in from the control's.
constexpr int kRightInset = 2;
constexpr int kFontPixelSize = 12;

} // namespace

class UITextEditControlExPrivate : public UITextEditControlPrivate {
public:
    int space = kDefaultSpace;
    bool textInfoEnabled = true;
    // A child of the view: the view may go first.
    QPointer<QLabel> label;

    // The QPointer turns null if the view has already deleted the label, so it is never deleted
    // twice.
    ~UITextEditControlExPrivate() override { delete label; }
};

UITextEditControlEx::UITextEditControlEx(QGraphicsItem* parent)
    : UITextEditControl(*new UITextEditControlExPrivate, parent)
{
    // Qt reports ItemScenePositionHasChanged only to items with this flag; without it the label
    // would stay behind when a parent item moves.
    setFlag(ItemSendsScenePositionChanges);
    connect(this, &UITextEditControl::textChanged, this, &UITextEditControlEx::on_textChanged);
}

UITextEditControlEx::~UITextEditControlEx() = default;

UIControl* UITextEditControlEx::creatorOfUITextEditControlEx(UIControl* parent)
{
    return new UITextEditControlEx(parent);
}

void UITextEditControlEx::setEnableTextInfo(bool enable)
{
    UITextEditControlExPrivate* d = d_func();
    d->textInfoEnabled = enable;
    if (!enable) {
        // Deleting the label also clears the QPointer, so enabling the counter again makes a new
        // one.
        delete d->label;
        return;
    }
    if (d->label)
        return;
    auto* label = new QLabel(graphicsView());
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(kFontPixelSize);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
    // A display only: presses go to what lies below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays hidden until placeTextInfo() has given it a position.
    label->hide();
    d->label = label;
}

void UITextEditControlEx::setTextInfoSpace(int space)
{
    d_func()->space = space;
    placeTextInfo();
}

QLabel* UITextEditControlEx::textInfoLabel() const
{
    return d_func()->label;
}

void UITextEditControlEx::on_textChanged()
{
    QLabel* label = d_func()->label;
    if (!label)
        return;
    // With 12 characters and a maximum of 200 the label reads 12/200, the count in orange and the
    // limit in grey. QString counts UTF-16 units, so a character outside the basic plane, such as
    // most emoji, counts as two.
    const QString length = QString::number(plainText().size());
    const int maximum = maxLength();
    // Without a maximum the count stands alone.
    const QString limit = maximum < 0 ? QString()
                                      : QStringLiteral("<font color=\"#999999\">/%1</font>").arg(maximum);
    label->setText(QStringLiteral("<p align=\"right\"><font color=\"#ff7a24\">%1</font>%2</p>").arg(length, limit));
}

void UITextEditControlEx::placeTextInfo()
{
    QLabel* label = d_func()->label;
    if (!label)
        return;
    // A control made outside a view gets its label's home once it is in one.
    QGraphicsView* view = graphicsView();
    if (view && label->parentWidget() != view)
        label->setParent(view);
    const QPointF origin = mapToScene(QPointF(0, 0));
    // Scene coordinates are used directly as view coordinates. For a control at (100, 200), 300
    // wide and with the default space, the label goes to x = 100 + 300 - 82 = 318 and y = 200 - 14
    // - 6 = 180.
    label->setGeometry(QRect(int(origin.x() + width() - (kLabelWidth + kRightInset)),
                             int(origin.y() - kLabelHeight - d_func()->space), kLabelWidth, kLabelHeight));
    // QWidget::setParent() hides the widget, so visibility has to be set after it. Without a view
    // the label stays hidden.
    label->setVisible(view && isVisible());
}

void UITextEditControlEx::ui_setup()
{
    UITextEditControl::ui_setup();
    setEnableTextInfo(true);
    // Fills the new label at once instead of leaving it empty until the first text change.
    on_textChanged();
}

void UITextEditControlEx::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UITextEditControl::resizeEvent(event);
    // Its right edge follows the control's.
    placeTextInfo();
}

QVariant UITextEditControlEx::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemVisibleHasChanged || change == ItemScenePositionHasChanged || change == ItemSceneHasChanged)
        placeTextInfo();
    return UITextEditControl::itemChange(change, value);
}
