#pragma once
// The look of every UIMenu: the panel and the selected item drawn from frame
// images, image check marks and submenu arrows, separators as two fine lines.
// One instance for the process, owned by the application object.

#include "viewkit_global.h"

#include <QProxyStyle>

class VIEWKIT_EXPORT UICustomMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Created on first use; null without an application object.
    static UICustomMenuStyle* instance();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    UICustomMenuStyle();
    void drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
};
