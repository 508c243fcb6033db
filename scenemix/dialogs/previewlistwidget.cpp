/*
 * Builds the list around its own container and fallback row item, and scrolls it from a timer
 * during a drag. The container starts the timer when its drag leaves and stops it when a drag
 * enters; each tick compares the cursor with the list's top and bottom edges in global
 * coordinates.
 */
#include "previewlistwidget.h"

#include "previewdefaultlistitem.h"
#include "previewlistcontainer.h"
#include "uidragdropdataformater.h"
#include "uiinternallistcontrol_p.h"
#include "uiscrollbarcontrol.h"

#include <QCursor>
#include <QTimer>

class PreviewListWidgetPrivate : public UIInternalListControlPrivate {
public:
    QTimer* scrollTimer = nullptr;
};

namespace {

// Passed to the base constructor, which gets its container from here; this is what lets
// listContainer() use a static_cast.
UIListContainer* makePreviewListContainer(UIInternalListControl* view)
{
    return new PreviewListContainer(view);
}

} // namespace

PreviewListWidget::PreviewListWidget(QGraphicsItem* parent)
    : UIInternalListControl(*new PreviewListWidgetPrivate, parent, &makePreviewListContainer)
{
    PreviewListWidgetPrivate* d = d_func();
    // Rows nobody else claims: the built-in item goes, ours takes its place.
    qDeleteAll(d->prototypes);
    d->prototypes.clear();
    d->prototypes << new PreviewDefaultListItem;
    // A child of the list, so it is deleted along with it.
    d->scrollTimer = new QTimer(this);
    d->scrollTimer->setInterval(kAutoScrollIntervalMs);
    connect(d->scrollTimer, &QTimer::timeout, this, &PreviewListWidget::onScrollingTimeout);
}

PreviewListWidget::~PreviewListWidget() = default;

UIControl* PreviewListWidget::creatorOfPreviewListWidget(UIControl* parent)
{
    return new PreviewListWidget(parent);
}

void PreviewListWidget::setDragDropDataFormater(std::unique_ptr<UIDragDropDataFormater> formater)
{
    listContainer()->setFormater(std::move(formater));
}

PreviewListContainer* PreviewListWidget::listContainer() const
{
    return static_cast<PreviewListContainer*>(container());
}

void PreviewListWidget::startAutoScroll()
{
    QTimer* timer = d_func()->scrollTimer;
    // Starting a running QTimer would begin its interval again and delay the next step.
    if (!timer->isActive())
        timer->start();
}

void PreviewListWidget::stopAutoScroll()
{
    d_func()->scrollTimer->stop();
}

bool PreviewListWidget::isAutoScrolling() const
{
    return d_func()->scrollTimer->isActive();
}

void PreviewListWidget::onScrollingTimeout()
{
    UIScrollBarControl* bar = scrollBar();
    int value = int(bar->value());
    // Global coordinates, because the cursor is outside the list while it scrolls. A cursor level
    // with the list leaves the value unchanged.
    const int top = mapToGlobal(QPoint(0, 0)).y();
    const int cursorY = QCursor::pos().y();
    if (cursorY < top)
        value -= kAutoScrollStep;
    else if (cursorY > top + height())
        value += kAutoScrollStep;
    // At value 5 with the cursor above, the step gives -5: the timer stops, and the bar still
    // receives the value so that it goes all the way to its end.
    if (value < 1 || value > bar->maximum())
        stopAutoScroll();  // an end is reached; the bar keeps the value in its range
    bar->setValue(value);
}
