/*
 * Keeps radio buttons mutually exclusive by listening to the stateChanged of each one that joins.
 * Buttons join through addItem or, at setup, through a walk over both the object tree and the item
 * tree. When one reports being selected, the slot unchecks the others and then announces it
 * through radioSelected. Entries are guarded pointers, so code reading the list must expect nulls
 * until a child removal sweeps them out.
 */
#include "uiradiobuttongroup.h"

#include "uicontrol_p.h"
#include "uiradiobuttoncontrol.h"

#include <QChildEvent>
#include <QPointer>

TypeElement<UIControlCreator> UIRadioButtonGroup::s_creatorUIRadioButtonGroup(
    L"UIRadioButtonGroup", &UIRadioButtonGroup::creatorOfUIRadioButtonGroup);

class UIRadioButtonGroupPrivate : public UIControlPrivate {
public:
    // Guarded: a button deleted anywhere below the group reads as null here.
    QList<QPointer<UIRadioButtonControl>> buttons;
};

UIRadioButtonGroup::UIRadioButtonGroup(QGraphicsItem* parent)
    : UIControl(*new UIRadioButtonGroupPrivate, parent)
{
}

UIRadioButtonGroup::~UIRadioButtonGroup() = default;

UIControl* UIRadioButtonGroup::creatorOfUIRadioButtonGroup(UIControl* parent)
{
    return new UIRadioButtonGroup(parent);
}

void UIRadioButtonGroup::addItem(UIControl* control)
{
    UIControl::addItem(control);
    if (auto* button = qobject_cast<UIRadioButtonControl*>(control))
        _addRadioButton(button);
}

QList<UIRadioButtonControl*> UIRadioButtonGroup::buttons() const
{
    QList<UIRadioButtonControl*> live;
    for (const QPointer<UIRadioButtonControl>& entry : d_func()->buttons) {
        if (entry)
            live.append(entry);
    }
    return live;
}

void UIRadioButtonGroup::_addRadioButton(UIRadioButtonControl* button)
{
    UIRadioButtonGroupPrivate* d = d_func();
    // Setup can meet the same button in both trees, so a second arrival stops here.
    if (!button || d->buttons.contains(button))
        return;
    connect(button, &UICheckBoxControl::stateChanged, this, &UIRadioButtonGroup::onRadionButtonStateChanged,
            Qt::UniqueConnection);
    d->buttons.append(button);
}

void UIRadioButtonGroup::_initChildrenSignal(QObject* object)
{
    for (UIRadioButtonControl* button : object->findChildren<UIRadioButtonControl*>())
        _addRadioButton(button);
}

void UIRadioButtonGroup::_initChildItems(QGraphicsItem* item)
{
    for (QGraphicsItem* child : item->childItems()) {
        // Plain items give a null object here, which qobject_cast passes through; the walk still
        // goes on below them.
        if (auto* button = qobject_cast<UIRadioButtonControl*>(child->toGraphicsObject()))
            _addRadioButton(button);
        _initChildItems(child);
    }
}

void UIRadioButtonGroup::ui_setup()
{
    // Buttons made by the builder are object children; those made in code
    // may be item children only.
    _initChildrenSignal(this);
    _initChildItems(this);
}

void UIRadioButtonGroup::childEvent(QChildEvent* event)
{
    UIControl::childEvent(event);
    if (event->type() != QEvent::ChildRemoved)
        return;
    UIRadioButtonGroupPrivate* d = d_func();
    // A child being destroyed is no radio button any more by now, and its
    // guarded entry is already null: both kinds of entry go.
    QObject* child = event->child();
    // Runs backwards so that removeAt shifts only entries already visited.
    for (int i = int(d->buttons.size()) - 1; i >= 0; --i) {
        const QPointer<UIRadioButtonControl>& entry = d->buttons.at(i);
        if (!entry) {
            d->buttons.removeAt(i);
        } else if (entry.data() == child) {
            // A button that was merely moved elsewhere is still alive, and without this its
            // selection would go on unchecking this group. It comes before removeAt, which
            // invalidates the entry reference.
            disconnect(entry, &UICheckBoxControl::stateChanged, this, &UIRadioButtonGroup::onRadionButtonStateChanged);
            d->buttons.removeAt(i);
        }
    }
}

void UIRadioButtonGroup::onRadionButtonStateChanged(bool bSelected)
{
    // Unchecking the others below re-enters this slot with false, which ends here. With A selected
    // and B clicked, B reports true, A is unchecked and reports false, and radioSelected goes out
    // for B.
    if (!bSelected)
        return;
    auto* selected = qobject_cast<UIRadioButtonControl*>(sender());
    if (!selected)
        return;
    // A copy: a handler of stateChanged may add, remove or destroy buttons.
    const QList<QPointer<UIRadioButtonControl>> buttons = d_func()->buttons;
    for (const QPointer<UIRadioButtonControl>& entry : buttons) {
        if (entry && entry != selected) {
            entry->setCheckState(Qt::Unchecked);
            if (entry)
                entry->update();
        }
    }
    Q_EMIT radioSelected(selected);
}
