/*
 * Draws one line of text in a child item, cut with an ellipsis to the control's width or, after
 * setAdjustText(), with the width fitted to the text. The full text stays in the private record
 * and the child holds only what is shown, so each cut starts from the full string. After text,
 * font, size or alignment changes, placeText() positions the child again. Mouse, hover and drag
 * handling share onText() as their test, and activate() is where clicks and keys end.
 */
#include "uilabelcontrol.h"

#include "uilabelcontrol_p.h"
#include "viewkitlog.h"

#include <QApplication>
#include <QBrush>
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGraphicsColorizeEffect>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QUrl>
#include <QtMath>

TypeElement<UIControlCreator> UILabelControl::s_creatorUILabelControl(L"UILabelControl",
                                                                      &UILabelControl::creatorOfUILabelControl);

namespace {

// Stands for "no hover colour": hoverMoveEvent() compares against it, so opaque black cannot be
// used as a hover colour.
const QColor kNoHoverColor(0, 0, 0, 255);

// Where the text starts along one axis: the alignment's bits of that axis
// must be exactly one of its three values, anything else places it at 0.
qreal offsetOf(int bits, int startBit, int endBit, int centreBit, qreal space, qreal extent, qreal startOffset)
{
    if (bits == startBit)
        return startOffset;
    if (bits == endBit)
        return space - extent;
    if (bits == centreBit)
        return (space - extent) / 2;
    return 0;
}

// Links come from layout files and from the platform's data alike; only web
// addresses are handed to the desktop.
void openLink(const QString& link)
{
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    // A link without a scheme, such as a bare host name, has an empty one and is refused as well.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // toDisplayString() leaves out a password contained in the address, which keeps it out of
        // the log.
        qCWarning(lcViewkit, "label link %s is not an http or https address; not opened",
                  qUtf8Printable(url.toDisplayString()));
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace

UILabelControl::UILabelControl(QGraphicsItem* parent)
    : UIControl(*new UILabelControlPrivate, parent)
{
    init();
}

UILabelControl::UILabelControl(UILabelControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UILabelControl::~UILabelControl() = default;

void UILabelControl::init()
{
    UILabelControlPrivate* d = d_func();
    setAcceptedMouseButtons(Qt::LeftButton);
    d->textItem = new QGraphicsSimpleTextItem(this);
    // Hover events have to reach the label itself, which decides on cursor, underline and colour.
    d->textItem->setAcceptHoverEvents(false);
    d->textItem->setBrush(QApplication::palette().color(QPalette::Text));
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    d->textItem->setFont(font);
    setDragFlag(DragWithParent);
    setFocusPolicy(Qt::StrongFocus);
}

UIControl* UILabelControl::creatorOfUILabelControl(UIControl* parent)
{
    return new UILabelControl(parent);
}

QString UILabelControl::text() const
{
    return d_func()->text;
}

// Leaves the fitting mode: from here on the width is given and the text is cut to it. Setting the
// same text again returns early and changes nothing, the mode included.
void UILabelControl::setText(const QString& text)
{
    UILabelControlPrivate* d = d_func();
    if (text == d->text)
        return;
    d->text = text;
    d->fitsText = false;
    showElided(width());
    placeText(size());
}

// Enters the fitting mode, which later font changes respect by fitting the width again.
void UILabelControl::setAdjustText(const QString& text)
{
    UILabelControlPrivate* d = d_func();
    if (text == d->text)
        return;
    d->text = text;
    d->fitsText = true;
    if (text.isEmpty() && width() > 0) {
        setFixWidth(0);
        placeText(size());
        return;
    }
    fitWidthToText();
}

// An advance of 52.3 gives a width of 53, which showElided() then finds wide enough; 52 would not
// be. The text is placed explicitly at the end because an unchanged width brings no resize event.
void UILabelControl::fitWidthToText()
{
    UILabelControlPrivate* d = d_func();
    d->textItem->setText(d->text);
    // Rounded up: a width cut below the text's own would show an ellipsis at
    // the next resize.
    setFixWidth(qCeil(QFontMetricsF(d->textItem->font()).horizontalAdvance(d->text)));
    placeText(size());
}

// May end in an ellipsis, unlike text(), so comparing the two tells whether the text was cut.
QString UILabelControl::shownText() const
{
    return d_func()->textItem->text();
}

// Works from the stored text, never from what is on screen, so widening the label brings back
// characters that were cut.
void UILabelControl::showElided(qreal width)
{
    UILabelControlPrivate* d = d_func();
    const QFontMetricsF metrics(d->textItem->font());
    d->textItem->setText(metrics.elidedText(d->text, Qt::ElideRight, qRound(width)));
}

// The masks split the alignment into its horizontal bits (0x1f) and vertical bits (0xe0).
// Qt::AlignLeft alone has no vertical bit and so lands at the top. The left margin counts for
// plain left alignment only; justified text starts at 0.
void UILabelControl::placeText(const QSizeF& size)
{
    const UILabelControlPrivate* d = d_func();
    const QRectF text = d->textItem->boundingRect();
    const int bits = int(d->alignment);
    d->textItem->setPos(offsetOf(bits & 0x1f, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, size.width(),
                                 text.width(), d->leftMargin),
                        offsetOf(bits & 0xe0, Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter, size.height(),
                                 text.height(), 0));
}

QString UILabelControl::link() const
{
    return d_func()->link;
}

// A link makes the label react to hovering without acceptClick being set. An empty link only stops
// the opening; the hover settings stay as they are.
void UILabelControl::setLink(const QString& url)
{
    UILabelControlPrivate* d = d_func();
    d->link = url;
    if (!url.isEmpty()) {
        d->underlineOnHover = true;
        setAcceptHoverEvents(true);
    }
}

QColor UILabelControl::textColor() const
{
    return d_func()->textColor;
}

void UILabelControl::setTextColor(const QColor& color)
{
    UILabelControlPrivate* d = d_func();
    d->textColor = color;
    d->textItem->setBrush(QBrush(color));
}

QColor UILabelControl::hoverTextColor() const
{
    return d_func()->hoverTextColor;
}

void UILabelControl::setHoverTextColor(const QColor& color)
{
    d_func()->hoverTextColor = color;
}

// Gives -1 when setFont() was called with a font sized in points, as Qt keeps only one of the two
// units.
int UILabelControl::fontSize() const
{
    return d_func()->textItem->font().pixelSize();
}

void UILabelControl::setFontSize(int pixelSize)
{
    UILabelControlPrivate* d = d_func();
    QFont font = d->textItem->font();
    font.setPixelSize(pixelSize);
    d->textItem->setFont(font);
    if (d->fitsText && !d->text.isEmpty()) {
        fitWidthToText();
        return;
    }
    // Cut from the full text: what showed may have been cut for the old font.
    showElided(width());
    placeText(size());
}

bool UILabelControl::acceptClick() const
{
    return d_func()->acceptClick;
}

// Hover events are one switch shared with setUnderlineOnHover() and setLink(), so the last call
// decides whether they arrive.
void UILabelControl::setAcceptClick(bool on)
{
    d_func()->acceptClick = on;
    if (!on) {
        setCursor(Qt::ArrowCursor);
        setUnderline(false);
    }
    setAcceptHoverEvents(on);
}

bool UILabelControl::underlineOnHover() const
{
    return d_func()->underlineOnHover;
}

void UILabelControl::setUnderlineOnHover(bool on)
{
    d_func()->underlineOnHover = on;
    setAcceptHoverEvents(on);
}

bool UILabelControl::bold() const
{
    return d_func()->textItem->font().bold();
}

// Goes through setFont() because bold text is wider and a fitted label has to grow with it.
void UILabelControl::setBold(bool bold)
{
    QFont font = d_func()->textItem->font();
    font.setBold(bold);
    setFont(font);
}

QFont UILabelControl::font() const
{
    return d_func()->textItem->font();
}

void UILabelControl::setFont(const QFont& font)
{
    UILabelControlPrivate* d = d_func();
    d->textItem->setFont(font);
    if (d->fitsText && !d->text.isEmpty())
        fitWidthToText();
    else
        placeText(size());
}

Qt::Alignment UILabelControl::alignment() const
{
    return d_func()->alignment;
}

void UILabelControl::setAlignment(Qt::Alignment alignment)
{
    d_func()->alignment = alignment;
    placeText(size());
}

void UILabelControl::setLeftMargin(int margin)
{
    d_func()->leftMargin = margin;
    placeText(size());
}

// Called on each hover move, hence the early return. It sets the item's font directly, since an
// underline does not change the text's width and needs no new fitting.
void UILabelControl::setUnderline(bool on)
{
    QGraphicsSimpleTextItem* item = d_func()->textItem;
    QFont font = item->font();
    if (font.underline() == on)
        return;
    font.setUnderline(on);
    item->setFont(font);
}

// Disabling adds a gray tint, but an effect already installed by someone else is kept; if that one
// is a colorize effect, its colour turns gray. Enabling removes only the tint created here.
void UILabelControl::setEnabled(bool enabled)
{
    UILabelControlPrivate* d = d_func();
    QGraphicsItem::setEnabled(enabled);
    if (!enabled) {
        if (!graphicsEffect()) {
            d->disabledTint = new QGraphicsColorizeEffect;
            setGraphicsEffect(d->disabledTint);
        }
        if (auto* tint = qobject_cast<QGraphicsColorizeEffect*>(graphicsEffect()))
            tint->setColor(Qt::gray);
    } else if (d->disabledTint && graphicsEffect() == d->disabledTint) {
        setGraphicsEffect(nullptr);  // deletes it
    }
}

// A blank label counts as text all over, so it can serve as an invisible click area. Otherwise the
// child's rectangle decides, which covers the shown, possibly cut text.
bool UILabelControl::onText(const QPointF& pos) const
{
    const UILabelControlPrivate* d = d_func();
    if (d->text.trimmed().isEmpty())
        return true;
    return d->textItem->boundingRect().contains(d->textItem->mapFromParent(pos));
}

// Beside the text the label drags with its parent, whatever its own flag says. On the text, a
// label that reacts to the mouse reports NotDrag, so that a press there can become a click.
UIControl::DragFlag UILabelControl::hitTestOnMe(const QPointF& scenePos) const
{
    const UILabelControlPrivate* d = d_func();
    if (!onText(mapFromScene(scenePos)))
        return DragWithParent;
    if (d->acceptClick || d->underlineOnHover || acceptHoverEvents())
        return NotDrag;
    return dragFlag();
}

// The link is opened first, then clicked() is sent, with or without a link.
void UILabelControl::activate()
{
    if (!d_func()->link.isEmpty())
        openLink(d_func()->link);
    Q_EMIT clicked();
}

void UILabelControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    showElided(event->newSize().width());
    placeText(event->newSize());
}

void UILabelControl::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    UILabelControlPrivate* d = d_func();
    if (onText(event->pos())) {
        if (d->acceptClick)
            setCursor(Qt::PointingHandCursor);
        if (d->underlineOnHover)
            setUnderline(true);
    } else {
        setCursor(Qt::ArrowCursor);
    }
    // Unlike cursor and underline, the colour applies anywhere over the label, not just on the
    // text.
    if (d->hoverTextColor != kNoHoverColor)
        d->textItem->setBrush(QBrush(d->hoverTextColor));
    UIControl::hoverMoveEvent(event);
}

void UILabelControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    UILabelControlPrivate* d = d_func();
    if (d->underlineOnHover && !onText(event->pos()))
        setUnderline(false);
    d->textItem->setBrush(QBrush(d->textColor));
    UIControl::hoverLeaveEvent(event);
}

// Keys need acceptClick; a link alone makes the label react to the mouse but not to Return.
void UILabelControl::keyPressEvent(QKeyEvent* event)
{
    if (d_func()->acceptClick && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    UIControl::keyPressEvent(event);
}

// Ignoring the press lets it pass to the item below, and Qt then sends this label no release. That
// is why mouseReleaseEvent() need not check acceptClick or the link again.
void UILabelControl::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const UILabelControlPrivate* d = d_func();
    if ((d->acceptClick || !d->link.isEmpty()) && onText(event->pos()))
        event->accept();
    else
        event->ignore();
}

void UILabelControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Moving off the text before letting go cancels the click.
    if (onText(event->pos()))
        activate();
}
