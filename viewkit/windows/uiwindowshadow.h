#pragma once
// A separate translucent window that draws a shadow image around a window and
// follows it. It shows only while a compositor runs: without one a
// translucent window paints black.

#include "viewkit_global.h"

#include <QGraphicsView>

#include <memory>

class UIBaseWindow;
class UIWindowShadowPrivate;

class VIEWKIT_EXPORT UIWindowShadow : public QGraphicsView {
    Q_OBJECT

public:
    explicit UIWindowShadow(UIBaseWindow* window);
    ~UIWindowShadow() override;

    // Where the shadow stands for the window's current geometry.
    QRect shadowGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    std::unique_ptr<UIWindowShadowPrivate> m_d;
};
