/*
 * Keeps the model behind the layer list and turns clicks, keys and drops into signals that carry a
 * layer's handle or its item. bindScene connects those signals to the scene's relayout logic and
 * to the scene's own signals. Rows run opposite to the composition, with row 0 the topmost layer,
 * so the container's list is reversed on the way in. Moves change the model first and report
 * afterwards, which decides whose handle a row number yields at each step.
 */
#include "layersmgrwindow.h"

#include "cmlayer.h"
#include "layermgrviewitem.h"
#include "layerroles.h"
#include "layerrowdata.h"
#include "layersdragdropdataformater.h"
#include "previewlistwidget.h"
#include "scenedocument.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "xmluibuilder.h"

#include <QKeyEvent>
#include <QStandardItemModel>

namespace {

const QString kLayout = QStringLiteral(":/layout/layersmgrwindow.xml");

} // namespace

LayersMgrWindow::LayersMgrWindow(QWidget* parent)
    : BaseThemeWindow(parent)
    , m_model(new QStandardItemModel(this))
{
}

LayersMgrWindow::~LayersMgrWindow() = default;

UIBaseWindow* LayersMgrWindow::creatorOfLayersMgrWindow(UIBaseWindow* parent)
{
    return new LayersMgrWindow(parent);
}

LayersMgrWindow* LayersMgrWindow::create(UIBaseWindow* parent)
{
    return XmlUIBuilder::createWindowFromFile<LayersMgrWindow>(kLayout, parent);
}

void LayersMgrWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    m_layersList = findRequiredChild<PreviewListWidget>(this, QStringLiteral("layersList"));
    m_editBtn = findRequiredChild<UIButtonControl>(this, QStringLiteral("editBtn"));
    m_deleteBtn = findRequiredChild<UIButtonControl>(this, QStringLiteral("deleteBtn"));
    m_upBtn = findRequiredChild<UIButtonControl>(this, QStringLiteral("upBtn"));
    m_downBtn = findRequiredChild<UIButtonControl>(this, QStringLiteral("downBtn"));
    // The code below allows for a layout without the list or without some of the buttons, so each
    // pointer is tested before use.
    if (PreviewListWidget* list = m_layersList) {
        list->addItemPrototype(new LayerMgrViewItem(this));
        list->setSelectionMode(UIInternalListControl::SingleSelect);
        list->setModel(m_model);
        list->setDragDropDataFormater(std::make_unique<LayersDragDropDataFormater>());
        // A press beside the rows moves the window.
        list->setDragFlag(UIControl::Drag);
        connect(list, &PreviewListWidget::leftButtonClicked, this, &LayersMgrWindow::on_layersList_leftButtonClicked);
        connect(list, &PreviewListWidget::leftButtonDoubleClicked, this,
                &LayersMgrWindow::on_layersList_leftButtonDoubleClicked);
        connect(list, &PreviewListWidget::selectItemChange, this, &LayersMgrWindow::on_layersList_selectItemChange);
        connect(list, &PreviewListWidget::sigDropItem, this, &LayersMgrWindow::on_sigDropItem);
    }
    setAllButtons(false);
    // The array copies the button pointers, so it has to be filled after the lookups above.
    const std::pair<UIButtonControl*, void (LayersMgrWindow::*)()> buttons[] = {
        {m_editBtn, &LayersMgrWindow::on_editBtn_clicked},
        {m_deleteBtn, &LayersMgrWindow::on_deleteBtn_clicked},
        {m_upBtn, &LayersMgrWindow::on_upBtn_clicked},
        {m_downBtn, &LayersMgrWindow::on_downBtn_clicked},
    };
    for (const auto& [button, slot] : buttons) {
        if (button)
            connect(button, &UIButtonControl::clicked, this, slot);
    }
}

void LayersMgrWindow::bindScene(SceneDocument* scene)
{
    // Connecting the same scene twice would deliver each report twice.
    if (!scene || m_scene == scene)
        return;
    m_scene = scene;
    RelayoutLogic* relayout = scene->relayout();
    connect(this, &LayersMgrWindow::sigLayoutsCombine, relayout, &RelayoutLogic::on_layoutsCombine);
    // The relayout logic is also the context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(this, &LayersMgrWindow::sigLayoutsMove, relayout,
            [relayout](uint handle, RelayoutLogic::RL_LAYER_MOVE move) { relayout->on_layoutsMove(handle, move); });
    connect(this, &LayersMgrWindow::sigMoveDropLayer, relayout, &RelayoutLogic::on_layoutsMoveOnto);
    // These three connect signal to signal: the scene document passes the wish on to whoever
    // listens to it.
    connect(this, &LayersMgrWindow::sigDeleteLayer, scene, &SceneDocument::sigDeleteLayerItem);
    connect(this, &LayersMgrWindow::sigEditLayer, scene, &SceneDocument::sigEditLayerItem);
    connect(this, &LayersMgrWindow::sigActiveChanged, scene, &SceneDocument::sigActivateLayerItem);
}

// Rebuilds the model from scratch; clear() deletes the old items, so pointers to them must not be
// kept across this call.
void LayersMgrWindow::setLayers(const QList<LayerRowData>& rows)
{
    m_model->clear();
    // Walks backwards: layers given as background, game, text become text in row 0, game in row 1
    // and background in row 2.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        auto* item = new QStandardItem;
        item->setData(row->type, layerroles::kLayerType);
        item->setData(row->name, layerroles::kLayerName);
        item->setData(row->combine != 0, layerroles::kCombine);
        item->setData(uint(row->handle), layerroles::kHandle);
        // Without this kind LayerMgrViewItem::createItem would decline the row. The roles are
        // filled before appendRow, so a view item built on insertion finds its name and check
        // state.
        item->setData(layerroles::kLayerRowKind, layerroles::kRowKind);
        item->setDragEnabled(true);
        item->setDropEnabled(true);
        m_model->appendRow(item);
    }
    updateStepButtons();
}

// Gives -1 when the layout has no list, which handleOfRow and typeOfRow treat as out of range.
int LayersMgrWindow::currentRow() const
{
    return m_layersList ? m_layersList->indexSelected() : -1;
}

int LayersMgrWindow::rowCount() const
{
    return m_model->rowCount();
}

LayerHandle LayersMgrWindow::handleOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return kNoLayerHandle;
    return LayerHandle(m_model->item(row)->data(layerroles::kHandle).toUInt());
}

int LayersMgrWindow::typeOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_model->item(row)->data(layerroles::kLayerType).toInt();
}

// The result and the flag answer different questions: callers also allow for a layer that is in
// the scene but has no item. The flag is cleared first, so without a bound scene the caller reads
// false and not a leftover value.
QObject* LayersMgrWindow::layerItemOfRow(int row, bool* inScene) const
{
    if (inScene)
        *inScene = false;
    return m_scene ? m_scene->itemOfLayer(handleOfRow(row), inScene) : nullptr;
}

// With three rows, row 0 can only go down, row 2 only up and row 1 both ways. A current row of -1,
// or a single row, turns both buttons off.
void LayersMgrWindow::updateStepButtons()
{
    const int row = currentRow();
    if (m_upBtn)
        m_upBtn->setEnabled(row >= 1);
    if (m_downBtn)
        m_downBtn->setEnabled(row >= 0 && row < rowCount() - 1);
}

void LayersMgrWindow::setEditButtons(bool edit, bool remove)
{
    if (m_editBtn)
        m_editBtn->setEnabled(edit);
    if (m_deleteBtn)
        m_deleteBtn->setEnabled(remove);
}

void LayersMgrWindow::setAllButtons(bool enabled)
{
    setEditButtons(enabled, enabled);
    for (UIButtonControl* button : {m_upBtn, m_downBtn}) {
        if (button)
            button->setEnabled(enabled);
    }
}

void LayersMgrWindow::on_layersList_leftButtonClicked(int index)
{
    // Done before the early return, so the step buttons follow the click even when the row's layer
    // is no longer in the scene; Edit and Delete then keep their state.
    updateStepButtons();
    bool inScene = false;
    QObject* item = layerItemOfRow(index, &inScene);
    if (!inScene)
        return;
    const bool game = typeOfRow(index) == CMLayer::TypeGame;
    setEditButtons(!game, !game);
    if (item)
        Q_EMIT sigActiveChanged(item);
}

void LayersMgrWindow::on_layersList_leftButtonDoubleClicked(int index)
{
    setEditButtons(true, typeOfRow(index) != CMLayer::TypeGame);
    if (QObject* item = layerItemOfRow(index))
        Q_EMIT sigEditLayer(item);
}

// Both arguments go unused, as the row is read from the list itself. Edit keeps the state it had.
void LayersMgrWindow::on_layersList_selectItemChange(QObject*, int)
{
    if (m_deleteBtn)
        m_deleteBtn->setEnabled(typeOfRow(currentRow()) != CMLayer::TypeGame);
    updateStepButtons();
}

// Works only as a slot of a row's check box: sender() identifies the box, its parent item is the
// row, and the row knows its model item. Called directly, it finds no sender and does nothing.
void LayersMgrWindow::on_layersList_checkBoxClicked(bool bselected)
{
    auto* box = qobject_cast<QGraphicsObject*>(sender());
    auto* rowItem = box ? dynamic_cast<LayerMgrViewItem*>(box->parentItem()) : nullptr;
    QStandardItem* item = rowItem ? rowItem->modelItem() : nullptr;
    // A box of a row that is gone (after a rebuild) changes nothing.
    if (!item || item->model() != m_model)
        return;
    // Stored in the model first, so that a view item built later from this row, for instance after
    // a move, shows the new state.
    item->setData(bselected, layerroles::kCombine);
    Q_EMIT sigLayoutsCombine(handleOfRow(item->row()), bselected);
}

void LayersMgrWindow::on_editBtn_clicked()
{
    if (QObject* item = layerItemOfRow(currentRow()))
        Q_EMIT sigEditLayer(item);
}

void LayersMgrWindow::on_deleteBtn_clicked()
{
    bool inScene = false;
    QObject* item = layerItemOfRow(currentRow(), &inScene);
    if (!inScene)
        return;
    if (item)
        Q_EMIT sigDeleteLayer(item);
    // The removal has only been requested and this method leaves the model alone, so the buttons
    // go off until a click, a selection or a new set of rows turns them on again.
    setAllButtons(false);
}

// `to` counts positions after the removal, so the row ends at index `to` in either direction.
// Moving row 0 of A, B, C, D to 2 first leaves B, C, D and then gives B, C, A, D.
void LayersMgrWindow::moveRow(int from, int to)
{
    // takeRow passes ownership of the items to the caller and insertRow gives it back to the
    // model, so the same items with their roles survive the move.
    const QList<QStandardItem*> taken = m_model->takeRow(from);
    m_model->insertRow(to, taken);
    if (m_layersList)
        m_layersList->selectIndex(to);
    // Comes after selectIndex, since it reads the current row from the list.
    updateStepButtons();
    update();
}

void LayersMgrWindow::on_upBtn_clicked()
{
    const int row = currentRow();
    if (row < 1 || row > rowCount() - 1)
        return;
    // With A, B, C and B current, the rows become B, A, C; row 1 now holds A, and it is A's handle
    // that goes out with RL_UP.
    moveRow(row, row - 1);
    // Row `row` now holds the layer that was above: one place toward the
    // bottom of the composition swaps the two there as well.
    Q_EMIT sigLayoutsMove(handleOfRow(row), RelayoutLogic::RL_UP);
    if (m_layersList)
        m_layersList->selectIndex(row - 1);
}

void LayersMgrWindow::on_downBtn_clicked()
{
    const int row = currentRow();
    if (row < 0 || row >= rowCount() - 1)
        return;
    // With A, B, C and A current, the rows become B, A, C; row 0 now holds B, whose handle goes
    // out with RL_DOWN.
    moveRow(row, row + 1);
    // Row `row` now holds the layer that was below: one place toward the top.
    Q_EMIT sigLayoutsMove(handleOfRow(row), RelayoutLogic::RL_DOWN);
}

void LayersMgrWindow::on_sigDropItem(int formIndx, int toIndx)
{
    const int count = rowCount();
    if (formIndx < 0 || formIndx >= count || toIndx < 0 || toIndx >= count)
        return;
    setEditButtons(true, typeOfRow(formIndx) != CMLayer::TypeGame);
    // Both handles are read before the move, while the indices still name the original rows.
    // Dropping row 0 of A, B, C onto row 2 gives moved A and target C; after the move row 2 is A
    // itself.
    const LayerHandle moved = handleOfRow(formIndx);
    const LayerHandle target = handleOfRow(toIndx);
    moveRow(formIndx, toIndx);
    if (m_layersList)
        m_layersList->setFocus(Qt::OtherFocusReason);
    // After the move this index names the dropped layer, which becomes the active one.
    if (QObject* item = layerItemOfRow(toIndx))
        Q_EMIT sigActiveChanged(item);
    Q_EMIT sigMoveDropLayer(moved, target);
}

// The base sees the key first; Delete then takes the same path as the button, which emits nothing
// unless the current row's layer is in the scene.
void LayersMgrWindow::keyReleaseEvent(QKeyEvent* event)
{
    BaseThemeWindow::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Delete)
        on_deleteBtn_clicked();
}
