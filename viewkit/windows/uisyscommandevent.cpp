/*
 * Carries one window command and a verdict that starts as accepted and that reject() can only turn
 * to refused.
 */
#include "uisyscommandevent.h"

UISysCommandEvent::UISysCommandEvent(UITitlebar::ButtonClickType type)
    : m_type(type)
{
}

UISysCommandEvent::~UISysCommandEvent() = default;

UITitlebar::ButtonClickType UISysCommandEvent::type() const
{
    return m_type;
}

bool UISysCommandEvent::accepted() const
{
    return m_accepted;
}

void UISysCommandEvent::reject()
{
    m_accepted = false;
}
