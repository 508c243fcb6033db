#pragma once
// The animation state of a text-object item: a state number that an
// animation moves through start (1), update (2) and finish (3), and the
// picture of that moment in subclasses that carry one. The state owns the
// record; a subclass's record derives from it and is reached through
// d_func() (UI_DECLARE_PRIVATE).

#include <QPixmap>

#include <memory>

class GuiTextEditGraphicsAnimation;

class GuiTextEditGraphicsAbstractStatePrivate {
public:
    virtual ~GuiTextEditGraphicsAbstractStatePrivate() = default;
    int state = 0;
};

class GuiTextEditGraphicsAbstractState {
public:
    GuiTextEditGraphicsAbstractState();
    virtual ~GuiTextEditGraphicsAbstractState();
    GuiTextEditGraphicsAbstractState(const GuiTextEditGraphicsAbstractState&) = delete;
    GuiTextEditGraphicsAbstractState& operator=(const GuiTextEditGraphicsAbstractState&) = delete;

    virtual QPixmap pixmap() const;
    virtual void setPixmap(const QPixmap& pixmap);
    virtual void start(GuiTextEditGraphicsAnimation* animation);
    virtual void update(GuiTextEditGraphicsAnimation* animation);
    virtual void finish(GuiTextEditGraphicsAnimation* animation);

    int state() const { return m_d->state; }

protected:
    explicit GuiTextEditGraphicsAbstractState(std::unique_ptr<GuiTextEditGraphicsAbstractStatePrivate> d);
    GuiTextEditGraphicsAbstractStatePrivate* uiPrivate() const { return m_d.get(); }

private:
    std::unique_ptr<GuiTextEditGraphicsAbstractStatePrivate> m_d;
};
