/*
 * Builds and paints one row from its model item. The row constructor reads the check state, the
 * name and the height from the item's roles, and painting picks a flat background from selection
 * and hover. A prototype made with the window alone has no child controls; its createItem hands
 * that window on to the real rows, whose check boxes then report straight to the window's slot.
 * That slot finds the row again through the box's parent item, so the box has to stay a direct
 * child of the row.
 */
#include "layermgrviewitem.h"

#include "layerroles.h"
#include "layersmgrwindow.h"
#include "uicheckboxcontrol.h"
#include "uilabelcontrol.h"

#include <QGraphicsLinearLayout>
#include <QPainter>
#include <QStandardItem>

namespace {

const QString kCheckImage = QStringLiteral(":/theme/preview/check_select.png");
constexpr QSizeF kCheckSize(18, 18);
const QColor kNameColor(117, 117, 117, 255);
const QColor kHoverColor(45, 45, 45);
const QColor kSelectedColor(53, 53, 53);
const QColor kNormalColor(38, 38, 38);

} // namespace

LayerMgrViewItem::LayerMgrViewItem(LayersMgrWindow* window)
    : UIAbstractViewItem(nullptr, nullptr)
    , m_window(window)
{
}

LayerMgrViewItem::LayerMgrViewItem(QStandardItem* item, QGraphicsItem* parent, LayersMgrWindow* window)
    : UIAbstractViewItem(item, parent)
    , m_window(window)
{
    setLayout(HBox);
    if (auto* linear = dynamic_cast<QGraphicsLinearLayout*>(layout())) {
        linear->setContentsMargins(10, 2, 5, 2);
        linear->setSpacing(10);
    }
    m_checkBox = new UICheckBoxControl(this);
    m_checkBox->setParent(this);
    m_checkBox->setImagePath(kCheckImage);
    m_checkBox->setCheckState(item->data(layerroles::kCombine).toBool() ? Qt::Checked : Qt::Unchecked);
    m_checkBox->setFixSize(kCheckSize);
    addItem(m_checkBox);
    m_label = new UILabelControl(this);
    m_label->setParent(this);
    m_label->setTextColor(kNameColor);
    m_label->setText(item->data(layerroles::kLayerName).toString());
    // Presses on the name select the row.
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    addItem(m_label);
    // An unset role reads as 0 and falls back to the default of 30; a stored 45 would be kept.
    const int height = item->data(layerroles::kRowHeight).toInt();
    m_rowHeight = height > 0 ? height : kDefaultRowHeight;
    // Connected only after setCheckState above, so that the initial state does not reach the
    // window as if the user had switched the layer.
    if (window)
        connect(m_checkBox, &UICheckBoxControl::stateChanged, window, &LayersMgrWindow::on_layersList_checkBoxClicked);
}

UIAbstractViewItem* LayerMgrViewItem::createItem(QStandardItem* item, QGraphicsItem* parent)
{
    // An item without a row kind reads as 0, not 100, and is declined like a null item.
    if (!item || item->data(layerroles::kRowKind).toInt() != layerroles::kLayerRowKind)
        return nullptr;
    return new LayerMgrViewItem(item, parent, m_window);
}

QSizeF LayerMgrViewItem::calcPreferredSize(qreal width) const
{
    return QSizeF(width, m_rowHeight);
}

void LayerMgrViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QColor fill = selected() ? kSelectedColor : kNormalColor;
    // Selection wins over hover. isHover() also covers the mark a drag sets on its target row,
    // isUnderMouse() the plain pointer.
    if (!selected() && (isHover() || isUnderMouse()))
        fill = kHoverColor;
    painter->fillRect(rect(), fill);
}

void LayerMgrViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    UIAbstractViewItem::hoverEnterEvent(event);
    update();
}
