/*
 * Draws a check box as a picture plus elided text and reports changes to it. The private data hold
 * the check state, the present look and one picture path for each pair of the two; the methods
 * that change one of them call updateImage to redraw. Keyboard and mouse both go through
 * toggleByUser, which sets the state through setCheckState and then emits stateSelected, while a
 * state set from code emits only stateChanged.
 */
#include "uicheckboxcontrol.h"

#include "frameimage.h"
#include "ninepatchimageitem.h"
#include "uicheckboxcontrol_p.h"

#include <QBrush>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPixmap>

TypeElement<UIControlCreator> UICheckBoxControl::s_creatorUICheckBoxControl(
    L"UICheckBoxControl", &UICheckBoxControl::creatorOfUICheckBoxControl);

namespace {

const char* const kCheckBoxImage = ":/theme/gui_checkbox.png";
constexpr int kFontPixelSize = 14;
// A strip with this many sub-frames carries looks of its own for the
// partially checked state.
constexpr int kTriStateSubFrames = 12;

// Counts emissions of stateChanged on one box for the scope.
class EmitGuard {
public:
    explicit EmitGuard(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~EmitGuard() { --m_depth; }
    EmitGuard(const EmitGuard&) = delete;
    EmitGuard& operator=(const EmitGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

UICheckBoxControl::UICheckBoxControl(QGraphicsItem* parent)
    : UIControl(*new UICheckBoxControlPrivate, parent)
{
    init();
}

UICheckBoxControl::UICheckBoxControl(UICheckBoxControlPrivate& d, QGraphicsItem* parent)
    : UIControl(d, parent)
{
    init();
}

UICheckBoxControl::~UICheckBoxControl() = default;

void UICheckBoxControl::init()
{
    UICheckBoxControlPrivate* d = d_func();
    // Made before setAllImages, whose updateImage call already draws through this item.
    d->imageItem = new NinePatchImageItem(this);
    setAllImages(QString::fromLatin1(kCheckBoxImage));
    d->textItem = new QGraphicsSimpleTextItem(this);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(kFontPixelSize);
    d->textItem->setFont(font);
    // Presses on the text pass through to the box, so clicking the label toggles it too.
    d->textItem->setAcceptedMouseButtons(Qt::NoButton);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setDragFlag(NotDrag);
    setFocusPolicy(Qt::StrongFocus);
}

UIControl* UICheckBoxControl::creatorOfUICheckBoxControl(UIControl* parent)
{
    return new UICheckBoxControl(parent);
}

void UICheckBoxControl::setAllImages(const QString& path)
{
    d_func()->images.fill(path);
    updateImage();
}

void UICheckBoxControl::updateImage()
{
    UICheckBoxControlPrivate* d = d_func();
    const int state = int(d->checkState);
    // Paths and sub-frames are ordered differently. Qt numbers the states unchecked 0, partial 1,
    // checked 2, so with four looks per state a checked box in look 1 takes images[9]. Within a
    // strip the checked frames follow the unchecked ones directly, which makes its sub-frame 5.
    const QString& path = d->images[size_t(d->look + UICheckBoxControlPrivate::looksPerState * state)];
    const QPixmap pixmap = path.isEmpty() ? QPixmap() : QPixmap(path);
    int subFrame = d->look;
    if (d->checkState == Qt::Checked) {
        subFrame += UICheckBoxControlPrivate::looksPerState;
    } else if (d->checkState == Qt::PartiallyChecked) {
        // In look 1 a partial box shows sub-frame 9 if the strip has at least 12 frames, and
        // otherwise sub-frame 5, the same as a checked box.
        int frames = 0;
        frameimage::hasStretchInfo(pixmap, &frames);
        subFrame += frames >= kTriStateSubFrames ? 2 * UICheckBoxControlPrivate::looksPerState
                                                 : UICheckBoxControlPrivate::looksPerState;
    }
    d->imageItem->setSubIdx(subFrame);
    d->imageItem->setPixmap(pixmap);
}

QString UICheckBoxControl::text() const
{
    return d_func()->text;
}

void UICheckBoxControl::setText(const QString& text)
{
    UICheckBoxControlPrivate* d = d_func();
    if (text == d->text)
        return;
    d->text = text;
    // Before the first layout the rectangle is empty, so the preferred width stands in until
    // resizeEvent elides again.
    elideText(rect().isEmpty() ? preferredWidth() : size().width());
}

QString UICheckBoxControl::shownText() const
{
    return d_func()->textItem->text();
}

void UICheckBoxControl::elideText(qreal width)
{
    UICheckBoxControlPrivate* d = d_func();
    // What is left beside picture and gap: at width 100, with a 16 px picture at x 0 and a spacing
    // of 4, the text gets 80 px. Eliding starts from the full text, so a wider box gets its
    // letters back.
    const qreal room = width - d->imageItem->boundingRect().width() - d->imageItem->x() - d->iconTextSpacing;
    const QFontMetrics metrics(d->textItem->font());
    d->textItem->setText(metrics.elidedText(d->text, Qt::ElideRight, int(room)));
}

QColor UICheckBoxControl::textColor() const
{
    return d_func()->textItem->brush().color();
}

void UICheckBoxControl::setTextColor(const QColor& color)
{
    d_func()->textItem->setBrush(QBrush(color));
}

Qt::CheckState UICheckBoxControl::checkState() const
{
    return d_func()->checkState;
}

void UICheckBoxControl::setCheckState(Qt::CheckState state)
{
    UICheckBoxControlPrivate* d = d_func();
    if (state == d->checkState)
        return;
    // State and picture are changed before the signal, so a handler reads the new state. If a
    // handler of stateChanged(true) unchecks the box again, state and picture follow but no
    // stateChanged(false) is sent.
    d->checkState = state;
    updateImage();
    // A handler that sets the state again changes it without a nested signal.
    if (d->emitDepth > 0)
        return;
    EmitGuard guard(d->emitDepth);
    // The bool does not tell partial from unchecked: going from unchecked to partial emits false.
    Q_EMIT stateChanged(state == Qt::Checked);
}

QString UICheckBoxControl::imagePath() const
{
    return QString();
}

void UICheckBoxControl::setImagePath(const QString& path)
{
    if (!path.contains(QLatin1Char('|'))) {
        setAllImages(path);
        return;
    }
    const QStringList parts = path.split(QLatin1Char('|'));
    // Four checked pictures come first, then four unchecked. value() gives an empty string for a
    // missing part, so a short list leaves the rest without a picture.
    setImage(parts.value(0), parts.value(1), parts.value(2), parts.value(3), parts.value(4), parts.value(5),
             parts.value(6), parts.value(7));
}

void UICheckBoxControl::setImage(const QString& checkedNormal, const QString& checkedHover,
                                 const QString& checkedLook2, const QString& checkedDisabled,
                                 const QString& uncheckedNormal, const QString& uncheckedHover,
                                 const QString& uncheckedLook2, const QString& uncheckedDisabled)
{
    UICheckBoxControlPrivate* d = d_func();
    const QString checked[] = {checkedNormal, checkedHover, checkedLook2, checkedDisabled};
    const QString unchecked[] = {uncheckedNormal, uncheckedHover, uncheckedLook2, uncheckedDisabled};
    for (int look = 0; look < UICheckBoxControlPrivate::looksPerState; ++look) {
        d->images[size_t(look + 4 * Qt::Unchecked)] = unchecked[look];
        // The partial state shows the checked pictures unless they hold looks of its own.
        d->images[size_t(look + 4 * Qt::PartiallyChecked)] = checked[look];
        d->images[size_t(look + 4 * Qt::Checked)] = checked[look];
    }
    updateImage();
}

int UICheckBoxControl::iconTextSpacing() const
{
    return d_func()->iconTextSpacing;
}

void UICheckBoxControl::setIconTextSpacing(int spacing)
{
    d_func()->iconTextSpacing = spacing;
}

void UICheckBoxControl::setFont(const QFont& font)
{
    d_func()->textItem->setFont(font);
    elideText(rect().isEmpty() ? preferredWidth() : size().width());
}

QFont UICheckBoxControl::font() const
{
    return d_func()->textItem->font();
}

void UICheckBoxControl::setEnabled(bool enabled)
{
    UIControl::setEnabled(enabled);
    // The hover handlers leave the look alone on a disabled box, so this one stays until the box
    // is enabled again.
    d_func()->look = enabled ? UICheckBoxControlPrivate::Normal : UICheckBoxControlPrivate::Disabled;
    updateImage();
}

void UICheckBoxControl::toggleByUser()
{
    // A partially checked box becomes unchecked; toggling never leads to the partial state.
    const Qt::CheckState next = checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
    setCheckState(next);
    // Reports what the user chose, even if a stateChanged handler has set another state in the
    // meantime.
    Q_EMIT stateSelected(next == Qt::Checked);
}

void UICheckBoxControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    UICheckBoxControlPrivate* d = d_func();
    const QSizeF size = event->newSize();
    const QRectF image = d->imageItem->boundingRect();
    // Moved before elideText, which subtracts the picture's x position. A 16 px picture in a box
    // 20 high sits at y 2.
    d->imageItem->setPos(0, (size.height() - image.height()) / 2);
    elideText(size.width());
    const int fontHeight = QFontMetrics(d->textItem->font()).height();
    d->textItem->setPos(image.width() + d->iconTextSpacing, int((size.height() - fontHeight) / 2));
}

void UICheckBoxControl::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (isEnabled()) {
        d_func()->look = UICheckBoxControlPrivate::Hovered;
        updateImage();
    }
    UIControl::hoverEnterEvent(event);
}

void UICheckBoxControl::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (isEnabled()) {
        d_func()->look = UICheckBoxControlPrivate::Normal;
        updateImage();
    }
    UIControl::hoverLeaveEvent(event);
}

void UICheckBoxControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        toggleByUser();
    else
        UIControl::keyPressEvent(event);
}

void UICheckBoxControl::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    // Taken, so that the release comes back here.
}

void UICheckBoxControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Releasing outside the box after pressing inside cancels the click.
    if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->pos()))
        return;
    toggleByUser();
}
