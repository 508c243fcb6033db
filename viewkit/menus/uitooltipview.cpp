/*
 * Shows a tooltip in a small graphics view that holds a frame with a label inside. showText
 * remembers the control, fills the label, measures the text to size the window and starts the
 * check timer; resizeEvent then fits frame and label to the window. The timer and the control's
 * destroyed signal both end in stop, which hides the view until the next showText.
 */
#include "uitooltipview.h"

#include "framedrawer.h"
#include "uiclock.h"
#include "uicontrol.h"
#include "uiframecontrol.h"
#include "uihtmllabelcontrol.h"
#include "viewkittuning.h"
#include "windowsystem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QResizeEvent>
#include <QtMath>

namespace {

const QString kFrameImage = QStringLiteral(":/theme/gui_tooltip_frame.png");
// Longer texts wrap at this width.
constexpr int kWrapWidth = 700;

// Plain text as the label's markup: escaped, line breaks kept.
QString toLabelHtml(const QString& text)
{
    // Escaping has to come first; done afterwards it would also escape the inserted line breaks
    // and show them as text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}

} // namespace

class UIToolTipViewPrivate {
public:
    QPointer<UIControl> control;
    QGraphicsScene* scene = nullptr;
    UIFrameControl* frame = nullptr;
    UIHtmlLabelControl* label = nullptr;
    std::unique_ptr<UITimer> checkTimer;
};

UIToolTipView::UIToolTipView()
    : QGraphicsView(static_cast<QWidget*>(nullptr))
    , m_d(new UIToolTipViewPrivate)
{
    UIToolTipViewPrivate* d = m_d.get();
    // Without a compositor a translucent window paints black; the frame
    // then sits on the view's own opaque background.
    const bool translucent = windowsystem::hasCompositor();
    setStyleSheet(translucent ? QStringLiteral("background: transparent;border:0px")
                              : QStringLiteral("border:0px"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);

    d->scene = new QGraphicsScene(this);
    setScene(d->scene);
    d->frame = new UIFrameControl(kFrameImage, FrameDrawer::NinePieces);
    // The scene takes ownership of the frame, and the label goes with it as its child, so the raw
    // pointers here need no deletion.
    d->scene->addItem(d->frame);
    d->label = new UIHtmlLabelControl(d->frame);
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(12);
    d->label->setTextFont(font);

    setClock(qtClock());
}

UIToolTipView::~UIToolTipView() = default;

void UIToolTipView::setClock(UIClock& clock)
{
    UIToolTipViewPrivate* d = m_d.get();
    // The running state has to be carried over to the new timer; without this a tooltip already on
    // show would no longer hide by itself.
    const bool running = d->checkTimer && d->checkTimer->isActive();
    d->checkTimer =
        clock.makeTimer(this, viewkit::tuning::toolTipCheckIntervalMs, true, [this] { on_checkTimer_timeout(); });
    if (running)
        d->checkTimer->start();
}

bool UIToolTipView::underCursor(const UIControl* control)
{
    const QRect area(control->mapToGlobal(QPoint(0, 0)), control->size().toSize());
    return area.contains(QCursor::pos());
}

UIControl* UIToolTipView::control() const
{
    return m_d->control;
}

QString UIToolTipView::html() const
{
    return m_d->label->html();
}

void UIToolTipView::describe(UIControl* control)
{
    UIToolTipViewPrivate* d = m_d.get();
    // Leaving early for the same control keeps its destroyed signal connected once, not once more
    // for each text shown.
    if (control == d->control)
        return;
    if (d->control)
        disconnect(d->control, nullptr, this, nullptr);
    d->control = control;
    if (control)
        connect(control, &QObject::destroyed, this, &UIToolTipView::on_hoverWidget_destroyed);
}

void UIToolTipView::showText(const QString& text, UIControl* control, const QPoint& topLeft)
{
    UIToolTipViewPrivate* d = m_d.get();
    describe(control);
    const QString html = toLabelHtml(text);
    d->label->setHtml(html);

    QGraphicsTextItem measure;
    measure.setFont(d->label->textFont());
    measure.setHtml(html);
    QSizeF needed = measure.boundingRect().size();
    // The text is measured without wrapping first, so a short one gets a window of its own width;
    // only one wider than 700 px is measured again with wrapping.
    if (needed.width() > kWrapWidth) {
        measure.setTextWidth(kWrapWidth);
        needed = measure.boundingRect().size();
    }
    // The extra 6 and 2 px are the margins resizeEvent takes off again. Text measured at 120.4 by
    // 17.2 gives a window of 127 by 20 and a label of 121 by 18.
    setGeometry(QRect(topLeft, QSize(qCeil(needed.width()) + 6, qCeil(needed.height()) + 2)));
    d->checkTimer->start();
    show();
}

void UIToolTipView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    const UIToolTipViewPrivate* d = m_d.get();
    const QRectF area(QPointF(0, 0), event->size());
    d->scene->setSceneRect(area);
    d->frame->setGeometry(area);
    d->label->setGeometry(area.adjusted(3, 1, -3, -1));
}

void UIToolTipView::stop()
{
    m_d->checkTimer->stop();
    hide();
}

void UIToolTipView::on_hoverWidget_destroyed(QObject*)
{
    stop();
}

void UIToolTipView::on_checkTimer_timeout()
{
    const UIControl* control = m_d->control;
    if (!control || !control->isVisible() || !underCursor(control))
        stop();
}
