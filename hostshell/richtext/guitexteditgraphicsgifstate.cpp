/*
 * Adds a pixmap to the base state by handing the base class a derived record, which the picture
 * accessors reach through d_func().
 */
#include "guitexteditgraphicsgifstate.h"

class GuiTextEditGraphicsGifStatePrivate : public GuiTextEditGraphicsAbstractStatePrivate {
public:
    QPixmap pixmap;
};

GuiTextEditGraphicsGifState::GuiTextEditGraphicsGifState()
    : GuiTextEditGraphicsAbstractState(std::make_unique<GuiTextEditGraphicsGifStatePrivate>())
{
}

// Delegating first creates the record that setPixmap writes to.
GuiTextEditGraphicsGifState::GuiTextEditGraphicsGifState(const QPixmap& pixmap)
    : GuiTextEditGraphicsGifState()
{
    setPixmap(pixmap);
}

QPixmap GuiTextEditGraphicsGifState::pixmap() const
{
    return d_func()->pixmap;
}

void GuiTextEditGraphicsGifState::setPixmap(const QPixmap& pixmap)
{
    d_func()->pixmap = pixmap;
}

void GuiTextEditGraphicsGifState::start(GuiTextEditGraphicsAnimation* animation)
{
    GuiTextEditGraphicsAbstractState::start(animation);
    // Overwrites the 1 just stored with 2; the picture stays as it was.
    update(animation);
}

void GuiTextEditGraphicsGifState::finish(GuiTextEditGraphicsAnimation* animation)
{
    GuiTextEditGraphicsAbstractState::finish(animation);
    // The 3 stored by the base is likewise replaced by 2.
    update(animation);
}
