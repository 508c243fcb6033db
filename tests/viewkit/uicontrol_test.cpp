/*
 * Exercises the base control on its own: sizes, layouts, default names, background, drag flag and
 * the way to a view. Controls live on the stack and no window is shown, so results come straight
 * from getters and Qt properties. Parents are declared before their children, so the children are
 * destroyed first and have left the parent before it would delete them. The tests share the
 * counter behind the default names, which is why names are compared by distance and not with fixed
 * numbers.
 */
#include "uicontrol.h"
#include "uicontrol_p.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A control made through the protected constructor, as subclasses do.
class RecordControl : public UIControl {
public:
    // The naming test needs this way in: a control built so has an empty object name and uses up
    // no default number.
    RecordControl()
        : UIControl(*new UIControlPrivate, nullptr)
    {
    }
};

// Turns "DefaultWidgetName_12" into 12, the prefix being 18 characters long. Another name gives -1
// and a prefix without a number gives 0, so a result above 0 proves a numbered default name.
int nameNumber(const UIControl& control)
{
    const QString name = control.objectName();
    return name.startsWith(QLatin1String("DefaultWidgetName_")) ? name.mid(18).toInt() : -1;
}

} // namespace

TEST(UIControl, WidthRoundsWhileHeightAndFixedSizesTruncate)
{
    UIControl control;
    // 10.6 tells the conversions apart: rounding gives 11, truncation 10. fixWidth truncates while
    // width rounds, so the two properties differ on the same control.
    control.resize(10.6, 10.6);
    EXPECT_EQ(control.width(), 11);
    EXPECT_EQ(control.height(), 10);
    EXPECT_EQ(control.property("width").toInt(), 11);
    EXPECT_EQ(control.property("height").toInt(), 10);
    EXPECT_EQ(control.property("fixWidth").toInt(), 10);
    EXPECT_EQ(control.property("fixHeight").toInt(), 10);
}

TEST(UIControl, OwnPropertiesShadowThoseOfTheGraphicsWidget)
{
    // The meta-object finds the most derived declaration first: layout files
    // get the control's int width and LayoutType layout, not the widget's.
    const QMetaObject& meta = UIControl::staticMetaObject;
    struct Case {
        const char* name;
        int typeId;
    };
    const Case cases[] = {
        {"width", QMetaType::Int},
        {"height", QMetaType::Int},
        {"layout", QMetaType::fromType<UIControl::LayoutType>().id()},
        {"preferredSize", QMetaType::QSizeF},
        {"visible", QMetaType::Bool},
    };
    for (const Case& c : cases) {
        const int index = meta.indexOfProperty(c.name);
        // Indexes count inherited properties first, so one below propertyOffset() belongs to a
        // base class; the -1 for an unknown name fails here too.
        ASSERT_GE(index, meta.propertyOffset()) << c.name << " is not declared by UIControl";
        EXPECT_EQ(meta.property(index).metaType().id(), c.typeId) << c.name;
    }
    UIControl control;
    control.setProperty("layout", QVariant::fromValue(UIControl::HBox));
    EXPECT_EQ(control.layoutType(), UIControl::HBox);
    ASSERT_NE(control.layout(), nullptr);
}

TEST(UIControl, FixedSizesSetMinimumMaximumAndPreferred)
{
    UIControl control;
    control.setFixSize(QSizeF(350, 194));
    EXPECT_EQ(control.minimumSize(), QSizeF(350, 194));
    EXPECT_EQ(control.maximumSize(), QSizeF(350, 194));
    EXPECT_EQ(control.preferredSize(), QSizeF(350, 194));
    control.setFixWidth(40);
    control.setFixHeight(20);
    EXPECT_EQ(control.minimumSize(), QSizeF(40, 20));
    EXPECT_EQ(control.maximumSize(), QSizeF(40, 20));
}

TEST(UIControl, LayoutStartsWithoutSpacingOrMarginsAndNoneRemovesIt)
{
    UIControl parent;
    parent.setLayout(UIControl::HBox);
    UIControl first(&parent);
    UIControl second(&parent);
    first.setFixSize(QSizeF(30, 20));
    second.setFixSize(QSizeF(40, 20));
    parent.addItem(&first);
    parent.addItem(&second);
    EXPECT_EQ(parent.spacing(), 0);
    EXPECT_EQ(parent.margins(), QMargins());
    parent.resize(200, 20);
    // Applies the layout at once; no event loop runs here to deliver a posted layout request.
    parent.layout()->activate();
    EXPECT_EQ(second.geometry().left(), first.geometry().right());  // side by side, no gap

    parent.setSpacing(5);
    parent.setMargins(QMargins(2, 3, 4, 1));
    EXPECT_EQ(parent.spacing(), 5);
    EXPECT_EQ(parent.margins(), QMargins(2, 3, 4, 1));

    parent.setLayout(UIControl::VBox);  // a fresh layout: the old children are no longer in it
    EXPECT_EQ(parent.spacing(), 0);
    EXPECT_EQ(parent.margins(), QMargins());
    EXPECT_EQ(parent.layout()->count(), 0);

    parent.setLayout(UIControl::None);
    EXPECT_EQ(parent.layout(), nullptr);
    parent.addItem(&first);  // does nothing without a linear layout
    EXPECT_EQ(parent.layout(), nullptr);
    EXPECT_EQ(parent.spacing(), 0);
    EXPECT_EQ(parent.margins(), QMargins());
    // Margins are kept by the layout, so without one the value is dropped and reads back as zero.
    parent.setMargins(QMargins(1, 1, 1, 1));
    EXPECT_EQ(parent.margins(), QMargins());
}

TEST(UIControl, InsertItemPlacesAtIndexAndRemoveKeepsTheChild)
{
    UIControl parent;
    parent.setLayout(UIControl::VBox);
    UIControl a(&parent), b(&parent), c(&parent);
    parent.addItem(&a);
    parent.addItem(&b);
    // The 0 returned is not the position: c goes to index 1, between a and b.
    EXPECT_EQ(parent.insertItem(&c, 1), 0);
    auto* linear = static_cast<QGraphicsLinearLayout*>(parent.layout());
    ASSERT_EQ(linear->count(), 3);
    EXPECT_EQ(linear->itemAt(1), &c);
    // Invokable by name, the single-argument form appends.
    UIControl d(&parent);
    ASSERT_TRUE(QMetaObject::invokeMethod(&parent, "insertItem", Q_ARG(UIControl*, &d)));
    EXPECT_EQ(linear->itemAt(3), &d);
    // Takes b out of the layout only, from four items to three; as a child item it is still drawn
    // with its parent.
    parent.removeItem(&b);
    EXPECT_EQ(linear->count(), 3);
    EXPECT_EQ(b.parentItem(), &parent);
}

TEST(UIControl, ItemSpacingAndAlignmentActOnlyInsideTheParentsLinearLayout)
{
    UIControl parent;
    parent.setLayout(UIControl::HBox);
    UIControl child(&parent);
    UIControl next(&parent);
    // The setters find the layout through the QObject parent, which is separate from the item
    // parent, so it is set explicitly.
    child.setParent(&parent);
    parent.addItem(&child);
    parent.addItem(&next);
    child.setProperty("itemSpacing", 7);
    child.setProperty("alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignBottom)));
    auto* linear = static_cast<QGraphicsLinearLayout*>(parent.layout());
    EXPECT_EQ(linear->itemSpacing(0), 7);
    EXPECT_EQ(linear->alignment(&child), Qt::AlignLeft | Qt::AlignBottom);
    // Reading never reflects the parent's layout.
    EXPECT_EQ(child.property("itemSpacing").toInt(), 0);
    EXPECT_EQ(child.property("alignment").value<Qt::Alignment>(), Qt::AlignCenter);

    // Without an object parent with a linear layout nothing happens.
    UIControl plain;
    UIControl orphan(&plain);
    orphan.setParent(&plain);
    orphan.setItemSpacing(9);
    orphan.setAlignment(Qt::AlignRight);
    EXPECT_EQ(plain.layout(), nullptr);
}

TEST(UIControl, ConsecutiveControlsGetConsecutiveNamesAndRecordControlsNone)
{
    UIControl first;
    UIControl second;
    EXPECT_GT(nameNumber(first), 0);
    EXPECT_EQ(nameNumber(second), nameNumber(first) + 1);
    RecordControl record;
    EXPECT_TRUE(record.objectName().isEmpty());
    UIControl third;
    EXPECT_EQ(nameNumber(third), nameNumber(second) + 1);  // the record control took no number
    EXPECT_EQ(first.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(first.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(UIControl, BackgroundColourSwitchesAutoFillOnlyWhenItChanges)
{
    UIControl control;
    // Fully transparent on a new control leaves auto fill off. The opaque colour below switches it
    // on and goes into the palette's Window role, which is what auto fill paints with.
    control.setBackgroundColor(QColor(0, 0, 0, 0));
    EXPECT_FALSE(control.autoFillBackground());
    control.setBackgroundColor(QColor(51, 51, 51));
    EXPECT_TRUE(control.autoFillBackground());
    EXPECT_EQ(control.palette().color(QPalette::Window), QColor(51, 51, 51));
    EXPECT_EQ(control.backgroundColor(), QColor(51, 51, 51));
}

TEST(UIControl, DragFlagToolTipAndView)
{
    UIControl control;
    EXPECT_EQ(control.hitTestOnMe(QPointF(3, 3)), UIControl::DragWithParent);
    control.setDragFlag(UIControl::NotDrag);
    EXPECT_EQ(control.hitTestOnMe(QPointF(3, 3)), UIControl::NotDrag);
    control.setToolTip(QStringLiteral("<b>viewer</b>"));
    EXPECT_EQ(control.property("toolTip").toString(), QStringLiteral("<b>viewer</b>"));

    EXPECT_EQ(control.graphicsView(), nullptr);
    // Global coordinates need a view: without one the answer is (0, 0), not (5, 5). A scene alone
    // gives no view either, as the next check shows.
    EXPECT_EQ(control.mapToGlobal(QPoint(5, 5)), QPoint(0, 0));
    QGraphicsScene scene;
    scene.addItem(&control);
    EXPECT_EQ(control.graphicsView(), nullptr);
    QGraphicsView view(&scene);
    EXPECT_EQ(control.graphicsView(), &view);
    // The scene is destroyed before control and would delete the items it still holds, here one on
    // the stack.
    scene.removeItem(&control);
}
