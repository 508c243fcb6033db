/*
 * Shows a value as the share of a foreground picture laid over a whole background picture. The
 * setters store into the private object and ask for a repaint; paint() then works out the cut from
 * value, minimum and maximum. setValue() clamps to the range in force at the call, so set the
 * range before the value. Only the stretched pixmaps are kept from one paint to the next.
 */
#include "uiprogressbarcontrolex.h"

#include "uicontrol_p.h"
#include "valuerange.h"

#include <QPainter>
#include <QPixmap>

TypeElement<UIControlCreator> UIProgressBarControlEx::s_creatorUIProgressBarControlEx(
    L"UIProgressBarControlEx", &UIProgressBarControlEx::creatorOfUIProgressBarControlEx);

namespace {

// A picture stretched to the control, made again only when the size or the
// picture changes (painting happens far more often).
struct StretchedPicture {
    QString path;
    QPixmap source;
    QPixmap scaled;

    void load(const QString& file)
    {
        path = file;
        source = QPixmap(file);
        // Dropping the stretched copy makes at() build a new one; otherwise a new picture at an
        // unchanged size would still show the old one.
        scaled = QPixmap();
    }
    // A null pixmap measures 0 x 0, so the first call after load() with a non-empty size stretches
    // the source. The reference points into this object and shows the new picture after the next
    // stretch.
    const QPixmap& at(const QSize& size)
    {
        if (scaled.size() != size)
            scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return scaled;
    }
};

} // namespace

class UIProgressBarControlExPrivate : public UIControlPrivate {
public:
    StretchedPicture background;
    StretchedPicture foreground;
    int value = 0;
    int minimum = 0;
    int maximum = 100;
};

UIProgressBarControlEx::UIProgressBarControlEx(QGraphicsItem* parent)
    : UIControl(*new UIProgressBarControlExPrivate, parent)
{
}

UIProgressBarControlEx::~UIProgressBarControlEx() = default;

UIControl* UIProgressBarControlEx::creatorOfUIProgressBarControlEx(UIControl* parent)
{
    return new UIProgressBarControlEx(parent);
}

int UIProgressBarControlEx::minimum() const
{
    return d_func()->minimum;
}

void UIProgressBarControlEx::setMinimum(int minimum)
{
    d_func()->minimum = minimum;
    update();
}

int UIProgressBarControlEx::maximum() const
{
    return d_func()->maximum;
}

void UIProgressBarControlEx::setMaximum(int maximum)
{
    d_func()->maximum = maximum;
    update();
}

int UIProgressBarControlEx::value() const
{
    return d_func()->value;
}

void UIProgressBarControlEx::setValue(int value)
{
    UIProgressBarControlExPrivate* d = d_func();
    d->value = valuerange::clamp(value, d->minimum, d->maximum);
    update();
    Q_EMIT valueChanged(d->value);
}

QString UIProgressBarControlEx::backgroundImage() const
{
    return d_func()->background.path;
}

void UIProgressBarControlEx::setBackgroundImage(const QString& path)
{
    d_func()->background.load(path);
    update();
}

QString UIProgressBarControlEx::foregroundImage() const
{
    return d_func()->foreground.path;
}

void UIProgressBarControlEx::setForegroundImage(const QString& path)
{
    d_func()->foreground.load(path);
    update();
}

int UIProgressBarControlEx::filledWidth(int width) const
{
    const UIProgressBarControlExPrivate* d = d_func();
    // int() cuts the fraction off: a share of 0.25 at width 150 gives 37.
    return int(width * valuerange::shareOf(d->value, d->minimum, d->maximum));
}

void UIProgressBarControlEx::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    UIControl::paint(painter, option, widget);
    UIProgressBarControlExPrivate* d = d_func();
    // A missing or unreadable file leaves a null source; the bar then draws neither picture.
    if (d->background.source.isNull() || d->foreground.source.isNull())
        return;
    const QSize size(width(), height());
    if (size.isEmpty())
        return;
    painter->drawPixmap(QPoint(0, 0), d->background.at(size));
    const int filled = filledWidth(size.width());
    // The foreground is stretched to the full size and then cropped, so a growing value uncovers
    // it instead of squeezing it. The test for zero matters: QPainter takes a source width of 0 to
    // mean the whole pixmap, which would show an empty bar as full.
    if (filled > 0)
        painter->drawPixmap(QPoint(0, 0), d->foreground.at(size), QRect(0, 0, filled, size.height()));
}
