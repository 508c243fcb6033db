#pragma once
// Pages of which one at a time is shown. Pages come in hidden; nothing is
// shown until setCurrentIndex picks one. Pages are always switched at once and
// fill the control (the effect and size mode have no other value in use).

#include "uicontrol.h"

#include <QAbstractAnimation>

class UIStackedControlPrivate;

class VIEWKIT_EXPORT UIStackedControl : public UIControl {
    Q_OBJECT

public:
    enum SwitchEffectType { NullEffect = 0, SlideInOutEffect = 1 };
    Q_ENUM(SwitchEffectType)
    enum ChildSizeMode { fixedMode = 0, adjustMode = 1 };
    Q_ENUM(ChildSizeMode)

    explicit UIStackedControl(QGraphicsItem* parent = nullptr);
    ~UIStackedControl() override;

    static UIControl* creatorOfUIStackedControl(UIControl* parent);

    // At index, or at the end for -1 or an index past it; other negative
    // indexes insert first. The page becomes a hidden child; a current page at
    // or after the place keeps being current. Returns the place, or -1 for no page.
    int insertWidget(int index, UIControl* page);
    // The layout builder adds every child element as a page.
    void addItem(UIControl* page) override;
    // Takes the page out of the list only: it is neither hidden, deleted nor
    // reparented. Removing the current page leaves none current.
    void removeItem(int index);
    void removeItem(UIControl* page) override;
    void removeAll();

    int count() const;
    int currentIndex() const;
    UIControl* widgetAt(int index) const;
    int widgetIndex(const UIControl* page) const;
    UIControl* widgetAtByName(const QString& name) const;

    // Ignored out of range or when already current.
    Q_INVOKABLE void setCurrentIndex(int index);
    Q_INVOKABLE void setCurrentWidget(const UIControl* page);

    // A stacked control lays its pages out itself.
    using UIControl::setLayout;
    void setLayout(QGraphicsLayout* layout) override;
    QGraphicsLayout* layout() const override;

    static TypeElement<UIControlCreator> s_creatorUIStackedControl;

protected Q_SLOTS:
    void onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
    void onAnimationFinished();

protected:
    void ui_setup() override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIStackedControl)
    void _resetLayout();
    void dropDeletedPages();
};
