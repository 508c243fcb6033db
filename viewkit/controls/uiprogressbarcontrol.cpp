/*
 * Draws a progress bar from a background frame, a filled frame over it and a percentage text. The
 * value and its bounds are plain integers in the private record, and relayout turns them into the
 * filled part's geometry and the text's place. The background's size is the track that everything
 * is measured against, so it has to be set before relayout runs. setValue drops values outside the
 * current range, so a caller has to widen the range before setting a value beyond it.
 */
#include "uiprogressbarcontrol.h"

#include "uicontrol_p.h"
#include "uiframecontrol.h"
#include "valuerange.h"

#include <QFont>
#include <QFontMetrics>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSimpleTextItem>
#include <QStringList>
#include <QtMath>

TypeElement<UIControlCreator> UIProgressBarControl::s_creatorUIProgressBarControl(
    L"UIProgressBarControl", &UIProgressBarControl::creatorOfUIProgressBarControl);

namespace {

const QString kBackgroundImage = QStringLiteral(":/theme/gui_progressbar_background.png");
const QString kFilledImage = QStringLiteral(":/theme/gui_progressbar_selected_part_bk.png");
constexpr QRectF kInitialGeometry(0, 0, 210, 9);
constexpr int kTextPixelSize = 14;

} // namespace

class UIProgressBarControlPrivate : public UIControlPrivate {
public:
    UIFrameControl* background = nullptr;
    UIFrameControl* filled = nullptr;
    QGraphicsSimpleTextItem* text = nullptr;
    int value = 0;
    int minimum = 0;
    int maximum = 100;
    bool textVisible = true;
    Qt::Orientation orientation = Qt::Horizontal;
};

UIProgressBarControl::UIProgressBarControl(QGraphicsItem* parent)
    : UIControl(*new UIProgressBarControlPrivate, parent)
{
    UIProgressBarControlPrivate* d = d_func();
    // The order of creation is the painting order for siblings of equal z value: background,
    // filled part, then the text on top.
    d->background = new UIFrameControl(kBackgroundImage, FrameDrawer::NinePieces, this);
    d->background->setGeometry(kInitialGeometry);
    d->filled = new UIFrameControl(kFilledImage, FrameDrawer::NinePieces, this);
    d->filled->setGeometry(kInitialGeometry.adjusted(1, 1, -1, -1));
    d->text = new QGraphicsSimpleTextItem(this);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(kTextPixelSize);
    d->text->setFont(font);
}

UIProgressBarControl::~UIProgressBarControl() = default;

UIControl* UIProgressBarControl::creatorOfUIProgressBarControl(UIControl* parent)
{
    return new UIProgressBarControl(parent);
}

int UIProgressBarControl::minimum() const
{
    return d_func()->minimum;
}

void UIProgressBarControl::setMinimum(int minimum)
{
    d_func()->minimum = minimum;
}

int UIProgressBarControl::maximum() const
{
    return d_func()->maximum;
}

void UIProgressBarControl::setMaximum(int maximum)
{
    d_func()->maximum = maximum;
}

// An empty or reversed range is ignored as a whole, and the old bounds stay. Both bounds are
// replaced before the single relayout, so no half-changed range is ever drawn.
void UIProgressBarControl::setRange(int minimum, int maximum)
{
    // A range may end at 0 (a level in dB runs -60..0).
    if (minimum >= maximum)
        return;
    UIProgressBarControlPrivate* d = d_func();
    d->minimum = minimum;
    d->maximum = maximum;
    relayout();
}

int UIProgressBarControl::value() const
{
    return d_func()->value;
}

void UIProgressBarControl::setValue(int value)
{
    UIProgressBarControlPrivate* d = d_func();
    // Out of range values are ignored, not clamped, and send no signal: 150 in the default 0 to
    // 100 changes nothing. Both bounds themselves are accepted.
    if (value > d->maximum || value < d->minimum)
        return;
    d->value = value;
    relayout();
    // Sent after the bar is up to date, and also when the value is the one already held.
    Q_EMIT valueChanged(value);
}

void UIProgressBarControl::reset()
{
    UIProgressBarControlPrivate* d = d_func();
    d->value = d->minimum;
}

bool UIProgressBarControl::textVisible() const
{
    return d_func()->textVisible;
}

void UIProgressBarControl::setTextVisible(bool visible)
{
    d_func()->textVisible = visible;
    relayout();
}

QString UIProgressBarControl::progressImage() const
{
    return QString();
}

// Takes both images in one string, the background first, as in "back.png|fill.png". With fewer
// than two parts both images stay as they are; parts after the second are ignored.
void UIProgressBarControl::setProgressImage(const QString& images)
{
    const QStringList parts = images.split(QLatin1Char('|'));
    if (parts.size() >= 2)
        setProgressImage(parts.at(0), parts.at(1));
}

void UIProgressBarControl::setProgressImage(const QString& background, const QString& filled)
{
    UIProgressBarControlPrivate* d = d_func();
    d->background->setImage(background);
    d->filled->setImage(filled);
}

Qt::Orientation UIProgressBarControl::orientation() const
{
    return d_func()->orientation;
}

void UIProgressBarControl::setOrientation(Qt::Orientation orientation)
{
    d_func()->orientation = orientation;
    relayout();
}

// The length of the filled part along the bar, taken from the track's width or height by
// orientation. A fraction of a pixel in the track is cut off first, so 210.7 counts as 210.
int UIProgressBarControl::filledLength() const
{
    const UIProgressBarControlPrivate* d = d_func();
    const QSizeF track = d->background->size();
    const int length = int(d->orientation == Qt::Horizontal ? track.width() : track.height());
    return valuerange::partOf(length, d->value, d->minimum, d->maximum);
}

QString UIProgressBarControl::percentText() const
{
    const UIProgressBarControlPrivate* d = d_func();
    // Uses the same calculation as the filled part, with 100 in place of the track's length, so
    // the number and the bar come from the same value and bounds.
    return QString::number(valuerange::partOf(100, d->value, d->minimum, d->maximum)) + QLatin1Char('%');
}

// Sets the filled part first and then the text, whose place depends on where that part ends.
void UIProgressBarControl::relayout()
{
    UIProgressBarControlPrivate* d = d_func();
    const QSizeF track = d->background->size();
    const int extent = filledLength();
    const bool horizontal = d->orientation == Qt::Horizontal;
    // The filled part spans the full thickness of the track and grows from the left, or from the
    // top when vertical.
    d->filled->setGeometry(horizontal ? QRectF(0, 0, extent, track.height()) : QRectF(0, 0, track.width(), extent));
    if (!d->textVisible) {
        d->text->hide();
        return;
    }
    // Set before measuring, as the width below is that of the new text.
    d->text->setText(percentText());
    d->text->show();
    const QFontMetrics metrics(d->text->font());
    const int textWidth = metrics.horizontalAdvance(d->text->text());
    const int textHeight = metrics.height();
    // Near the end the text stays inside the bar.
    if (horizontal) {
        // The text starts where the filled part ends, unless it would run past the track. With a
        // track of 210 and a text 30 wide, a filled part of 100 puts it at 100, but one of 200
        // would need 230, so it moves back to 180.
        const qreal x = extent + textWidth > track.width() ? track.width() - textWidth : extent;
        // Centred across the bar. In a bar 9 high a text 18 high starts at -4.5 and sticks out
        // equally above and below.
        d->text->setPos(x, (track.height() - textHeight) / 2);
    } else {
        const qreal y = extent + textHeight > track.height() ? track.height() - textHeight : extent;
        d->text->setPos((track.width() - textWidth) / 2, y);
    }
}

void UIProgressBarControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    // Comes before relayout, which reads the track from the background and would otherwise work
    // with the old size.
    d_func()->background->setGeometry(QRectF(QPointF(0, 0), event->newSize()));
    relayout();
}
