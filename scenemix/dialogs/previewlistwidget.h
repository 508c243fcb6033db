#pragma once
// The layer list: the toolkit's vertical list of model rows, whose rows can
// also be dragged onto one another. The list reports a drop as
// sigDropItem(current row, row dropped on) and leaves the move to its
// owner; a formatter the owner gives decides what a drag carries (without
// one, or when it gives nothing, no drag starts); and while a drag is held
// above or below the list, it scrolls by itself. GUI thread.

#include "uiinternallistcontrol.h"

#include <memory>

class PreviewListContainer;
class PreviewListWidgetPrivate;
class UIDragDropDataFormater;

class PreviewListWidget : public UIInternalListControl {
    Q_OBJECT
public:
    explicit PreviewListWidget(QGraphicsItem* parent = nullptr);
    ~PreviewListWidget() override;

    static UIControl* creatorOfPreviewListWidget(UIControl* parent);

    // Replaces (and deletes) the previous formatter.
    void setDragDropDataFormater(std::unique_ptr<UIDragDropDataFormater> formater);
    PreviewListContainer* listContainer() const;

    // While a drag is outside the list, every this many ms it scrolls by
    // kAutoScrollStep pixels toward the cursor.
    static constexpr int kAutoScrollIntervalMs = 100;
    static constexpr int kAutoScrollStep = 10;
    void startAutoScroll();
    void stopAutoScroll();
    bool isAutoScrolling() const;

Q_SIGNALS:
    void sigDropItem(int formIndx, int toIndx);

public Q_SLOTS:
    void onScrollingTimeout();

private:
    UI_DECLARE_PRIVATE(PreviewListWidget)
};
