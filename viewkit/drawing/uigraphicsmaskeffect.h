#pragma once
// Cuts an item's picture to the shape of a mask image: the picture stays where
// the mask is opaque and goes where the mask is transparent.

#include "viewkit_global.h"

#include <QGraphicsEffect>
#include <QPixmap>

class VIEWKIT_EXPORT UIGraphicsMaskEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(QPixmap mask READ mask WRITE setMask NOTIFY maskChanged)

public:
    explicit UIGraphicsMaskEffect(QObject* parent = nullptr);
    ~UIGraphicsMaskEffect() override;

    QPixmap mask() const;

public slots:
    void setMask(QPixmap mask);

signals:
    void maskChanged();

protected:
    void draw(QPainter* painter) override;

private:
    QPixmap m_mask;
};
