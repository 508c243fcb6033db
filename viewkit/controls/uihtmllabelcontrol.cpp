/*
 * Shows markup through a child QGraphicsTextItem, which does the layout, selection and link
 * tracking. Setting the markup or resizing the control runs placeText(), which wraps the text to
 * the control's width. Link signals of the child are passed on to this control's listeners, and
 * hovering also changes the cursor.
 */
#include "uihtmllabelcontrol.h"

#include "uihtmllabelcontrol_p.h"

#include <QCursor>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsTextItem>
#include <QTextDocument>

TypeElement<UIControlCreator> UIHtmlLabelControl::s_creatorUIHtmlLabelControl(
    L"UIHtmlLabelControl", &UIHtmlLabelControl::creatorOfUIHtmlLabelControl);

UIHtmlLabelControl::UIHtmlLabelControl(QGraphicsItem* parent)
    : UIControl(*new UIHtmlLabelControlPrivate, parent)
{
    init();
}

UIHtmlLabelControl::UIHtmlLabelControl(UIHtmlLabelControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UIHtmlLabelControl::~UIHtmlLabelControl() = default;

void UIHtmlLabelControl::init()
{
    UIHtmlLabelControlPrivate* d = d_func();
    setDragFlag(NotDrag);
    d->textItem = new QGraphicsTextItem(this);
    // Has to come before the focusable flag is cleared below, since setting interaction flags
    // turns that flag on again.
    d->textItem->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                         | Qt::LinksAccessibleByKeyboard);
    d->textItem->setTabChangesFocus(true);
    // Interaction flags make the item focusable; the label is not.
    d->textItem->setFlag(QGraphicsItem::ItemIsFocusable, false);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    d->textItem->setFont(font);
    connect(d->textItem, &QGraphicsTextItem::linkActivated, this, &UIHtmlLabelControl::linkActivated);
    connect(d->textItem, &QGraphicsTextItem::linkHovered, this, &UIHtmlLabelControl::on_linkHovered);
}

UIControl* UIHtmlLabelControl::creatorOfUIHtmlLabelControl(UIControl* parent)
{
    return new UIHtmlLabelControl(parent);
}

// Returns the document written out again by Qt, a full HTML page, so it does not equal the string
// given to setHtml().
QString UIHtmlLabelControl::html() const
{
    return d_func()->textItem->toHtml();
}

void UIHtmlLabelControl::setHtml(const QString& html)
{
    d_func()->textItem->setHtml(html);
    placeText(size());
}

void UIHtmlLabelControl::setTextFont(const QFont& font)
{
    d_func()->textItem->setFont(font);
}

QFont UIHtmlLabelControl::textFont() const
{
    return d_func()->textItem->font();
}

void UIHtmlLabelControl::setDefaultTextColor(const QColor& color)
{
    d_func()->textItem->setDefaultTextColor(color);
}

QColor UIHtmlLabelControl::defaultTextColor() const
{
    return d_func()->textItem->defaultTextColor();
}

// The height depends on the wrap width, so set the control's width first and read this afterwards;
// read it again after a change of font or markup.
QRectF UIHtmlLabelControl::htmlItemBoundingRect() const
{
    return d_func()->textItem->boundingRect();
}

// Fixing the text width is what makes lines wrap; without it the text would run on in one line up
// to the next explicit break.
void UIHtmlLabelControl::placeText(const QSizeF& size)
{
    QGraphicsTextItem* item = d_func()->textItem;
    item->setTextWidth(size.width());
    item->setPos(0, (size.height() - geometry().height()) / 2);
}

void UIHtmlLabelControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    placeText(event->newSize());
}

// Qt reports an empty link when the pointer leaves one. That case restores the cursor and is
// passed on too, so listeners can clear what they showed.
void UIHtmlLabelControl::on_linkHovered(QString link)
{
    QGraphicsTextItem* item = d_func()->textItem;
    if (link.isEmpty())
        item->unsetCursor();
    else
        item->setCursor(Qt::PointingHandCursor);
    Q_EMIT linkHovered(link);
}
