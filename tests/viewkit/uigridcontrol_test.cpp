/*
 * Feeds rows to the grid control through a QStandardItemModel and reads back the cells its
 * container built. Grid wires a scene, a grid, a prototype cell and an empty model together; a
 * test then changes the model or a grid property and compares cell positions, texts and the
 * container's height. Geometry checks give the container its width by hand, while clicks are sent
 * into the scene and come back as signals carrying a model row.
 */
#include "uiabstractviewitem.h"
#include "uigridcontainer.h"
#include "uigridcontrol.h"

#include "sceneinput.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using viewkittest::SceneInput;

namespace {

// A cell for every row but those marked as hidden.
class CellItem : public UIAbstractViewItem {
public:
    using UIAbstractViewItem::UIAbstractViewItem;
    // Runs on the prototype, which itself has no item, hence the null check. A null result
    // declines the row. An item without data under Qt::UserRole gives an invalid variant, which
    // reads as false, so plain rows get a cell.
    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override
    {
        if (item && item->data(Qt::UserRole).toBool())
            return nullptr;
        return new CellItem(item, parent);
    }
};

QStandardItemModel* modelOf(int rows)
{
    auto* model = new QStandardItemModel;
    for (int i = 0; i < rows; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("cell %1").arg(i)));
    return model;
}

struct Grid {
    QGraphicsScene scene;
    UIGridControl* grid = new UIGridControl;
    QStandardItemModel* model = modelOf(0);

    Grid()
    {
        // The scene takes ownership of the grid, so the pointer is valid as long as the scene
        // member and must not be deleted.
        scene.addItem(grid);
        grid->resize(300, 400);
        // Registered before the model is set, because rows that arrive while there is no prototype
        // get no cell.
        grid->addItemPrototype(new CellItem(nullptr, nullptr));
        grid->setModel(model);
    }
    UIGridContainer* cells() const { return grid->container(); }
    QList<QPointF> positions() const
    {
        QList<QPointF> at;
        for (int i = 0; i < cells()->viewItemCount(); ++i)
            at << cells()->viewItemAt(i)->pos();
        return at;
    }
    // Indexed by the cell's place: a declined row leaves no gap here, so an index may be lower
    // than the model row.
    QStringList texts() const
    {
        QStringList shown;
        for (int i = 0; i < cells()->viewItemCount(); ++i)
            shown << cells()->viewItemAt(i)->modelItem()->text();
        return shown;
    }
};

} // namespace

TEST(UIGridControl, LayoutOverWidths)
{
    // Cells 60 x 60, spacing 5, paddings 5, 10, 5, 10 (the defaults), five cells.
    struct Case {
        qreal width;
        QList<int> columnsX;  // x of the first row's cells
        qreal height;
    };
    // clang-format off
    const Case cases[] = {
        {300, {12, 84, 156, 228}, 2 * 60 + 5 + 20},  // room over: wider gaps
        {200, {5, 70, 135},       2 * 60 + 5 + 20},  // exactly three
        {130, {35},               5 * 60 + 4 * 5 + 20},
        {60,  {5},                5 * 60 + 4 * 5 + 20},  // narrower than a cell and its paddings
        {20,  {5},                5 * 60 + 4 * 5 + 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh grid for each width, so no layout carries over from the case before.
        Grid g;
        g.grid->resize(c.width, 400);
        for (int i = 0; i < 5; ++i)
            g.model->appendRow(new QStandardItem(QStringLiteral("cell %1").arg(i)));
        // The height passed in is 0; the layout sets the real one, which is checked below.
        g.cells()->resize(c.width, 0);
        const QList<QPointF> at = g.positions();
        ASSERT_EQ(at.size(), 5) << c.width;
        const int columns = int(c.columnsX.size());
        // A cell's column is i % columns and its row i / columns, with rows 60 + 5 = 65 apart. At
        // width 300 there are (290 + 5) / 65 = 4 columns with gaps of (300 - 240) / 5 = 12, so
        // cell 4 starts the second row at (12, 75).
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(at[i].x(), c.columnsX[i % columns]) << c.width << " cell " << i;
            EXPECT_EQ(at[i].y(), 10 + (i / columns) * 65) << c.width << " cell " << i;
            EXPECT_EQ(g.cells()->viewItemAt(i)->size(), QSizeF(60, 60));
        }
        EXPECT_EQ(g.cells()->size().height(), c.height) << c.width;
    }
}

TEST(UIGridControl, PaddingSpacingAndItemSize)
{
    Grid g;
    for (int i = 0; i < 3; ++i)
        g.model->appendRow(new QStandardItem(QStringLiteral("cell %1").arg(i)));
    g.cells()->resize(300, 0);
    const QList<QPointF> before = g.positions();
    // Three numbers instead of four are refused as a whole: margins, positions and the stored
    // string stay as they were.
    g.grid->setPadding(QStringLiteral("1,2,3"));
    EXPECT_EQ(g.positions(), before);
    EXPECT_EQ(g.cells()->padding(), QMargins(5, 10, 5, 10));
    EXPECT_TRUE(g.grid->padding().isEmpty());
    // setProperty returns true just for a declared property. Fractions are cut off, not rounded:
    // 0.9 becomes 0 and 2.5 becomes 2.
    EXPECT_TRUE(g.grid->setProperty("padding", QStringLiteral("0, 0.9, 0, 2.5")));
    EXPECT_EQ(g.cells()->padding(), QMargins(0, 0, 0, 2));
    EXPECT_EQ(g.positions().at(0).y(), 0);
    g.grid->setProperty("spacing", 10);
    g.grid->setItemSize(QSize(50, 40));
    EXPECT_EQ(g.grid->spacing(), 10);
    // (300 + 10) / 60 = 5 columns with room over: gaps (300 - 250) / 6 = 8,
    // and the 2 pixels left split on both sides.
    EXPECT_EQ(g.positions(), QList<QPointF>({{9, 0}, {67, 0}, {125, 0}}));
    // Three cells fit in one row of five columns, leaving the cell height and the bottom padding.
    EXPECT_EQ(g.cells()->size().height(), 40 + 2);

    // No cells: the paddings alone.
    g.model->clear();
    EXPECT_EQ(g.cells()->viewItemCount(), 0);
    EXPECT_EQ(g.cells()->size().height(), 2);
}

TEST(UIGridControl, DeclinedRowsGetNoCellAndTheRestKeepTheirRows)
{
    Grid g;
    QStandardItemModel* model = g.model;
    for (int i = 0; i < 6; ++i) {
        auto* item = new QStandardItem(QStringLiteral("cell %1").arg(i));
        // Set before the row enters the model, so the flag is there whenever the grid asks for a
        // cell.
        item->setData(i % 3 == 1, Qt::UserRole);  // rows 1 and 4 have no cell
        model->appendRow(item);
    }
    EXPECT_EQ(g.texts(), QStringList({"cell 0", "cell 2", "cell 3", "cell 5"}));
    EXPECT_EQ(g.grid->viewItem(model->item(1)), nullptr);
    EXPECT_EQ(g.grid->viewItem(model->item(3))->modelItem(), model->item(3));

    // A click names the model row, not the cell's place.
    QSignalSpy clicked(g.grid, &UIInternalGridControl::itemClicked);
    QSignalSpy right(g.grid, &UIInternalGridControl::itemRightClicked);
    QSignalSpy menu(g.grid, &UIInternalGridControl::contextMenu);
    SceneInput input(g.scene);
    // Row 3 is the third cell, at place 2, and row 5 is at place 3, so a place reported by mistake
    // would show.
    input.click(SceneInput::centreOf(g.grid->viewItem(model->item(3))));
    input.click(SceneInput::centreOf(g.grid->viewItem(model->item(5))), Qt::RightButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 5);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 5);

    // Rows come and go around the declined ones.
    model->removeRows(1, 2);  // the declined row 1 and cell 2
    EXPECT_EQ(g.texts(), QStringList({"cell 0", "cell 3", "cell 5"}));
    // The model now holds rows 0, 3, 4 and 5 of the original, with 4 declined. The new row goes in
    // front of the declined one and must still land between cells 3 and 5.
    model->insertRow(2, new QStandardItem(QStringLiteral("new")));
    EXPECT_EQ(g.texts(), QStringList({"cell 0", "cell 3", "new", "cell 5"}));
    model->insertRow(0, new QStandardItem(QStringLiteral("first")));
    EXPECT_EQ(g.texts(), QStringList({"first", "cell 0", "cell 3", "new", "cell 5"}));
    EXPECT_EQ(g.positions().at(4), QPointF(12, 75));

    // Without prototypes, new rows get no cells.
    g.grid->clearPrototype();
    model->appendRow(new QStandardItem(QStringLiteral("last")));
    // The five existing cells outlive their prototype; a sixth would belong to the new row.
    EXPECT_EQ(g.cells()->viewItemCount(), 5);
}
