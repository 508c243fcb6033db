/*
 * Holds the items and rectangles of a kind of text object, both keyed by object index, and passes
 * mouse events and animation frames on to the items. A mouse event is mapped to document
 * coordinates and tested against each item's rectangle, which is relative to its object's. An
 * animation pass looks up each item's named picture in the control's pool and lends the frame to
 * the item. When the widget is cleared, the items are deleted.
 */
#include "guitextobject.h"

#include "gifpool.h"
#include "guitexteditgraphicsgifstate.h"
#include "guitextobjectitem.h"
#include "richtextedit.h"
#include "uirichtextedit.h"

#include <QHash>
#include <QList>
#include <QMouseEvent>

class GuiTextObjectPrivate {
public:
    QHash<int, QList<GuiTextObjectItem*>> items;  // items owned
    UIRichTextEdit* edit = nullptr;
    // Filled through setObjectRect; an index without an entry yields a null rectangle, and its
    // mouse events are dropped.
    QHash<int, QRectF> objectRects;
};

GuiTextObject::GuiTextObject(UIRichTextEdit* edit)
    : QObject(edit)
    , m_d(std::make_unique<GuiTextObjectPrivate>())
{
    m_d->edit = edit;
    // Both the control and its widget may be null here; without them the items live until
    // clearObjects or the destructor.
    if (RichTextEdit* widget = edit ? edit->realWidget() : nullptr)
        connect(widget, &RichTextEdit::textEditCleared, this, &GuiTextObject::on_textEditCleared);
}

GuiTextObject::~GuiTextObject()
{
    clearObjects();
}

void GuiTextObject::addItem(int textObjectIndex, GuiTextObjectItem* item)
{
    m_d->items[textObjectIndex].append(item);
}

void GuiTextObject::setObjectRect(int textObjectIndex, const QRectF& rect)
{
    m_d->objectRects.insert(textObjectIndex, rect);
}

QRectF GuiTextObject::objectRect(int textObjectIndex) const
{
    return m_d->objectRects.value(textObjectIndex);
}

void GuiTextObject::routeMouseEvent(QMouseEvent* ev, int textObjectIndex)
{
    const auto found = m_d->items.constFind(textObjectIndex);
    const QRectF objectRect = m_d->objectRects.value(textObjectIndex);
    if (found == m_d->items.constEnd() || objectRect.isNull())
        return;
    const QPointF p = m_d->edit ? m_d->edit->mapToContents(ev->position()) : ev->position();

    for (GuiTextObjectItem* item : *found) {
        // An item at (5, 5) in an object whose corner is (100, 200) starts at (105, 205). An item
        // without a size is skipped.
        const QRectF rect(objectRect.topLeft() + item->position, item->size);
        if (rect.isNull())
            continue;
        const bool inside = rect.contains(p);
        // Matters for press and release; a move event carries no button, so the move branch does
        // not use it.
        const bool reacts = (item->buttons & ev->button()) != 0;
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
            if (reacts && inside) {
                item->mousePressEvent(ev, textObjectIndex);
                // Set before the signal goes out, and read on release to decide whether the press
                // and release make a click.
                item->pressed = true;
                Q_EMIT mousePress(ev, item->objectName, textObjectIndex);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (reacts && inside) {
                item->mouseReleaseEvent(ev, textObjectIndex);
                if (item->pressed) {
                    Q_EMIT clicked(item->objectName, textObjectIndex);
                    item->pressed = false;
                }
            }
            break;
        case QEvent::MouseMove:
            // Plain moves reach the item even when its hover tracking is off.
            if (inside)
                item->mouseMoveEvent(ev, textObjectIndex);
            if (item->hoverEnabled) {
                // Enter and leave are sent on a change of side only. As outside starts true, the
                // first move inside gives an enter, further moves inside give neither, and the
                // next move outside gives a leave.
                if (!inside && !item->outside)
                    item->hoverLeaveEvent(ev, textObjectIndex);
                else if (inside && item->outside)
                    item->hoverEnterEvent(ev, textObjectIndex);
                item->outside = !inside;
            }
            break;
        default:
            break;
        }
    }
}

bool GuiTextObject::updateAnimations(int textObjectIndex, int* namedItemCount)
{
    const auto found = m_d->items.constFind(textObjectIndex);
    // *namedItemCount is left untouched here, so the caller sets it to 0 beforehand.
    if (found == m_d->items.constEnd())
        return false;
    *namedItemCount = 0;
    bool anyFrame = false;
    for (GuiTextObjectItem* item : *found) {
        const QString name = item->gifName();
        if (name.isEmpty())
            continue;
        // Counted before the frame is fetched, so the caller learns of pictures that have no frame
        // yet and can keep asking.
        ++*namedItemCount;
        GifPool* pool = m_d->edit ? m_d->edit->gifPool() : nullptr;
        if (!pool)
            continue;
        bool advanced = false;
        const QPixmap frame = pool->currentFrame(name, &advanced);
        if (frame.isNull())
            continue;
        // Lives on the stack for this one step: an item must not keep the pointer.
        GuiTextEditGraphicsGifState state(frame);
        item->setState(&state);
        anyFrame = true;
    }
    return anyFrame;
}

void GuiTextObject::clearObjects()
{
    // The rectangles stay behind, but without items routeMouseEvent returns early for them.
    for (const QList<GuiTextObjectItem*>& list : std::as_const(m_d->items))
        qDeleteAll(list);
    m_d->items.clear();
}

void GuiTextObject::on_textEditCleared()
{
    clearObjects();
}
