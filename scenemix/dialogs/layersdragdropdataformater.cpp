/*
 * Gives an empty but non-null object, because null would keep the drag from starting.
 */
#include "layersdragdropdataformater.h"

#include <QMimeData>

QMimeData* LayersDragDropDataFormater::createMimeData(const QList<QStandardItem*>&)
{
    return new QMimeData;
}
