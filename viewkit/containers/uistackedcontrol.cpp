/*
 * Keeps a list of child pages and the index of the current one, where -1 means none. Inserting and
 * removing only edit the list and shift that index so it stays on the same page; showing and
 * hiding happen in _resetLayout, which setCurrentIndex calls. Pages are held by guarded pointers,
 * and a page's destroyed signal leads to dropDeletedPages, so a page deleted elsewhere also leaves
 * the list.
 */
#include "uistackedcontrol.h"

#include "uicontrol_p.h"

#include <QGraphicsLayout>
#include <QGraphicsSceneResizeEvent>
#include <QPointer>

TypeElement<UIControlCreator> UIStackedControl::s_creatorUIStackedControl(L"UIStackedControl",
                                                                          &UIStackedControl::creatorOfUIStackedControl);

class UIStackedControlPrivate : public UIControlPrivate {
public:
    int currentIndex = -1;
    QList<QPointer<UIControl>> pages;
    QPointer<QAbstractAnimation> animation;
    UIStackedControl::SwitchEffectType switchEffect = UIStackedControl::NullEffect;
    UIStackedControl::ChildSizeMode childSizeMode = UIStackedControl::fixedMode;
};

UIStackedControl::UIStackedControl(QGraphicsItem* parent)
    : UIControl(*new UIStackedControlPrivate, parent)
{
    setFlag(QGraphicsItem::ItemHasNoContents);
}

UIStackedControl::~UIStackedControl()
{
    // The pages die with the item after the record is gone: no more news of them.
    for (const QPointer<UIControl>& page : d_func()->pages) {
        // This cuts every connection from the page's destroyed signal to this control, including
        // the lambda made in insertWidget, which would otherwise reach for the record.
        if (page)
            disconnect(page, &QObject::destroyed, this, nullptr);
    }
}

UIControl* UIStackedControl::creatorOfUIStackedControl(UIControl* parent)
{
    return new UIStackedControl(parent);
}

int UIStackedControl::insertWidget(int index, UIControl* page)
{
    if (!page)
        return -1;
    UIStackedControlPrivate* d = d_func();
    // A page already in the list is not moved: its present place is returned and the requested
    // index is ignored.
    const int existing = widgetIndex(page);
    if (existing >= 0)
        return existing;
    const int count = int(d->pages.size());
    const int position = (index == -1 || index > count) ? count : qMax(index, 0);
    // With page 1 current, an insertion at 1 makes it page 2, so the index moves along; an
    // insertion at 2 leaves it alone.
    if (d->currentIndex >= 0 && d->currentIndex >= position)
        ++d->currentIndex;
    page->setParentItem(this);
    page->setParent(this);
    // A page deleted by its owner leaves the list rather than a hole in it.
    connect(page, &QObject::destroyed, this, [this] { dropDeletedPages(); });
    d->pages.insert(position, page);
    page->hide();
    return position;
}

void UIStackedControl::addItem(UIControl* page)
{
    insertWidget(-1, page);
}

void UIStackedControl::removeItem(int index)
{
    UIStackedControlPrivate* d = d_func();
    if (index < 0 || index >= d->pages.size())
        return;
    // The index is corrected before the entry goes. With page 2 current, removing page 0 makes it
    // 1; removing page 2 itself gives -1, so a later setCurrentIndex(2) is not taken for a repeat.
    if (index == d->currentIndex)
        d->currentIndex = -1;
    else if (index < d->currentIndex)
        --d->currentIndex;
    if (UIControl* page = d->pages.at(index))
        disconnect(page, &QObject::destroyed, this, nullptr);
    d->pages.removeAt(index);
}

void UIStackedControl::removeItem(UIControl* page)
{
    // A page that is not in the list gives -1, which the index overload ignores.
    removeItem(widgetIndex(page));
}

void UIStackedControl::removeAll()
{
    UIStackedControlPrivate* d = d_func();
    while (!d->pages.isEmpty())
        removeItem(int(d->pages.size()) - 1);
    d->currentIndex = -1;
}

void UIStackedControl::dropDeletedPages()
{
    UIStackedControlPrivate* d = d_func();
    // Running from the end keeps the indexes still to be visited valid while entries are removed.
    // Going through removeItem also corrects the current index.
    for (int i = int(d->pages.size()) - 1; i >= 0; --i) {
        if (d->pages.at(i).isNull())
            removeItem(i);
    }
}

int UIStackedControl::count() const
{
    return int(d_func()->pages.size());
}

int UIStackedControl::currentIndex() const
{
    return d_func()->currentIndex;
}

UIControl* UIStackedControl::widgetAt(int index) const
{
    const UIStackedControlPrivate* d = d_func();
    return index >= 0 && index < d->pages.size() ? d->pages.at(index).data() : nullptr;
}

int UIStackedControl::widgetIndex(const UIControl* page) const
{
    // A null page would match the entries of deleted pages.
    return page ? int(d_func()->pages.indexOf(page)) : -1;
}

UIControl* UIStackedControl::widgetAtByName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const QPointer<UIControl>& page : d_func()->pages) {
        if (page && page->objectName() == name)
            return page;
    }
    return nullptr;
}

void UIStackedControl::setCurrentIndex(int index)
{
    UIStackedControlPrivate* d = d_func();
    if (index < 0 || index >= d->pages.size() || index == d->currentIndex)
        return;
    d->currentIndex = index;
    _resetLayout();
}

void UIStackedControl::setCurrentWidget(const UIControl* page)
{
    const int index = widgetIndex(page);
    if (index >= 0)
        setCurrentIndex(index);
}

void UIStackedControl::setLayout(QGraphicsLayout* layout)
{
    // Nothing lays the pages out but the control itself; a layout handed in
    // (the builder's `layout` attribute makes one) is not kept.
    delete layout;
}

QGraphicsLayout* UIStackedControl::layout() const
{
    return nullptr;
}

// Brings all pages in line with the current index: each gets the full area, and only the current
// one is visible. Geometry is set first, so a page appears at its final size.
void UIStackedControl::_resetLayout()
{
    UIStackedControlPrivate* d = d_func();
    const QRectF area = rect();
    for (int i = 0; i < d->pages.size(); ++i) {
        UIControl* page = d->pages.at(i);
        if (!page)
            continue;
        page->setGeometry(area);
        page->setVisible(i == d->currentIndex);
    }
}

void UIStackedControl::onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (oldState == QAbstractAnimation::Running && newState == QAbstractAnimation::Stopped)
        _resetLayout();
}

void UIStackedControl::onAnimationFinished()
{
    _resetLayout();
}

void UIStackedControl::ui_setup()
{
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void UIStackedControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    // The new size comes from the event, and hidden pages are resized too, so they already fit
    // when their turn comes.
    const QRectF area(QPointF(0, 0), event->newSize());
    for (const QPointer<UIControl>& page : d_func()->pages) {
        if (page)
            page->setGeometry(area);
    }
}
