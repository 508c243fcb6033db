#pragma once
// An animation state that carries the current frame of an animated picture.
// Every event leaves it in the update state (2).

#include "guitexteditgraphicsabstractstate.h"

#include "viewkit_global.h"

class GuiTextEditGraphicsGifStatePrivate;

class GuiTextEditGraphicsGifState : public GuiTextEditGraphicsAbstractState {
public:
    GuiTextEditGraphicsGifState();
    explicit GuiTextEditGraphicsGifState(const QPixmap& pixmap);

    QPixmap pixmap() const override;
    void setPixmap(const QPixmap& pixmap) override;
    void start(GuiTextEditGraphicsAnimation* animation) override;
    void finish(GuiTextEditGraphicsAnimation* animation) override;

private:
    UI_DECLARE_PRIVATE(GuiTextEditGraphicsGifState)
};
