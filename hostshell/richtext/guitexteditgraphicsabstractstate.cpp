/*
 * Keeps only a progress number: start, update and finish store 1, 2 and 3 in the private record,
 * and the picture calls are empty until a subclass overrides them.
 */
#include "guitexteditgraphicsabstractstate.h"

GuiTextEditGraphicsAbstractState::GuiTextEditGraphicsAbstractState()
    : m_d(std::make_unique<GuiTextEditGraphicsAbstractStatePrivate>())
{
}

// A subclass passes its derived record here, so one allocation holds the number and its own data.
GuiTextEditGraphicsAbstractState::GuiTextEditGraphicsAbstractState(
    std::unique_ptr<GuiTextEditGraphicsAbstractStatePrivate> d)
    : m_d(std::move(d))
{
}

GuiTextEditGraphicsAbstractState::~GuiTextEditGraphicsAbstractState() = default;

QPixmap GuiTextEditGraphicsAbstractState::pixmap() const
{
    return QPixmap();
}

void GuiTextEditGraphicsAbstractState::setPixmap(const QPixmap&) {}

void GuiTextEditGraphicsAbstractState::start(GuiTextEditGraphicsAnimation*)
{
    m_d->state = 1;
}

void GuiTextEditGraphicsAbstractState::update(GuiTextEditGraphicsAnimation*)
{
    m_d->state = 2;
}

void GuiTextEditGraphicsAbstractState::finish(GuiTextEditGraphicsAnimation*)
{
    m_d->state = 3;
}
