#include "guitexteditgraphicsgifstate.h"

namespace {

class GuiTextEditGraphicsGifStatePrivate : public GuiTextEditGraphicsAbstractStatePrivate {
public:
    QPixmap pixmap;
};

GuiTextEditGraphicsGifStatePrivate* gifPrivate(const std::unique_ptr<GuiTextEditGraphicsAbstractStatePrivate>& d)
{
    return static_cast<GuiTextEditGraphicsGifStatePrivate*>(d.get());
}

} // namespace

GuiTextEditGraphicsGifState::GuiTextEditGraphicsGifState()
    : GuiTextEditGraphicsAbstractState(std::make_unique<GuiTextEditGraphicsGifStatePrivate>())
{
}

GuiTextEditGraphicsGifState::GuiTextEditGraphicsGifState(const QPixmap& pixmap)
    : GuiTextEditGraphicsGifState()
{
    setPixmap(pixmap);
}

QPixmap GuiTextEditGraphicsGifState::pixmap() const
{
    return gifPrivate(m_d)->pixmap;
}

void GuiTextEditGraphicsGifState::setPixmap(const QPixmap& pixmap)
{
    gifPrivate(m_d)->pixmap = pixmap;
}

void GuiTextEditGraphicsGifState::start(GuiTextEditGraphicsAnimation* animation)
{
    GuiTextEditGraphicsAbstractState::start(animation);
    update(animation);
}

void GuiTextEditGraphicsGifState::finish(GuiTextEditGraphicsAnimation* animation)
{
    GuiTextEditGraphicsAbstractState::finish(animation);
    update(animation);
}
