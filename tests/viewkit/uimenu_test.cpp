/*
 * Checks a menu class from loading to drawing: menus are built from XML files or by hand, their
 * actions triggered, looked up and removed, and popped-up menus measured against an anchor and
 * sampled pixel by pixel. The XML text is written to a fixture directory and loaded from the path
 * returned, so the parser runs on real files. Menus are held in a QPointer and handed to one
 * helper, which closes them and flushes the deferred deletion, so that no test leaves a menu to
 * the next. The receiver classes only count calls, which shows which of several similarly named
 * slots was connected.
 */
#include "uicustommenustyle.h"
#include "uimenu.h"

#include "qtwait.h"
#include "viewkittesthelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using viewkittest::FixtureDir;

namespace {

// Counts the slots the menu connects by name, own and inherited.
class BaseReceiver : public QObject {
    Q_OBJECT

public:
    int inherited = 0;

public slots:
    // Declared in the base class so that the lookup by name must also reach inherited slots.
    void on_inner_triggered(bool) { ++inherited; }
};

// Offers near misses side by side: two overloads of one slot name, and a slot whose action name
// contains an underscore. Separate counters tell which one ran. Q_OBJECT is needed, as slots can
// be found by name only through the meta-object; the moc include at the end of the file supplies
// it.
class Receiver : public BaseReceiver {
    Q_OBJECT

public:
    int quitWithArgument = 0;
    int quitWithout = 0;
    int underscored = 0;

public slots:
    void on_quit_triggered(bool) { ++quitWithArgument; }
    void on_quit_triggered() { ++quitWithout; }
    void on_my_quit_triggered(bool) { ++underscored; }
};

// The outer group stands for the menu itself, so its children become the top-level entries. Two
// groups nested inside it test recursion, and the unknown element sits before the last action to
// show that reading goes on past it.
const QByteArray kNestedMenu = R"(<?xml version="1.0" encoding="utf-8"?>
<ui>
  <ActionGroup objectName="ignored" text="ignored">
    <Action objectName="quit" text="Copy" checkable="true" checked="true" uuid="7f3a"/>
    <Separator objectName="line"/>
    <ActionGroup objectName="more" text="Cut" icon=":/theme/menu/gui_menu_action_checked.png">
      <Action objectName="inner" text="Paste"/>
      <ActionGroup objectName="deeper" text="Select all">
        <Action objectName="my_quit" text="Leave"/>
      </ActionGroup>
    </ActionGroup>
    <Unknown objectName="skipped"/>
    <Action objectName="last" text="Last" enabled="false"/>
  </ActionGroup>
</ui>
)";

// Lists direct entries only. A submenu appears under the object name of its menuAction(), not
// through its own entries.
QStringList namesOf(const QWidget* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions())
        names << action->objectName();
    return names;
}

// Closes a menu that is still open and lets it delete itself.
void dispose(QPointer<UIMenu>& menu)
{
    if (menu)
        menu->close();
    // A widget with WA_DeleteOnClose is deleted by a posted event, and no event loop runs here to
    // deliver it. Asking for DeferredDelete explicitly carries it out at once, after which the
    // QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(UIMenu, MenuFileBuildsItemsSeparatorsNestedSubmenusAndTranslatedTexts)
{
    FixtureDir dir;
    QPointer<UIMenu> menu = UIMenu::createFromFile(dir.write("nested.xml", kNestedMenu), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(menu->parent(), nullptr);
    // The unknown element leaves no gap: "last" follows "more" directly and so has index 3 below.
    EXPECT_EQ(namesOf(menu), (QStringList{"quit", "line", "more", "last"}));

    QAction* quit = menu->actions().at(0);
    EXPECT_EQ(quit->text(), QStringLiteral("复制"));  // through the toolkit's translation
    EXPECT_TRUE(quit->isCheckable());
    EXPECT_TRUE(quit->isChecked());
    EXPECT_EQ(quit->property("uuid").toString(), QStringLiteral("7f3a"));
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    EXPECT_FALSE(menu->actions().at(3)->isEnabled());

    auto* more = qobject_cast<UIMenu*>(menu->actions().at(2)->menu());
    ASSERT_NE(more, nullptr);
    // As a child of the outer menu, the submenu is deleted together with it.
    EXPECT_EQ(more->parent(), menu.data());
    EXPECT_EQ(more->objectName(), QStringLiteral("more"));
    EXPECT_EQ(more->title(), QStringLiteral("剪切"));  // submenu titles are translated like items
    EXPECT_FALSE(more->icon().isNull());
    // A submenu closes each time the user leaves it; with this attribute it would be gone the next
    // time it is opened.
    EXPECT_FALSE(more->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(namesOf(more), (QStringList{"inner", "deeper"}));
    EXPECT_EQ(more->actions().at(0)->text(), QStringLiteral("粘贴"));
    auto* deeper = qobject_cast<UIMenu*>(more->actions().at(1)->menu());
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(namesOf(deeper), QStringList{"my_quit"});
    // findChildren() searches all descendants, so this also rules out the element ending up in a
    // submenu.
    EXPECT_EQ(menu->findChildren<QAction*>(QStringLiteral("skipped")).size(), 0);
    dispose(menu);
}

TEST(UIMenu, UnreadableFilesGiveNoMenuAndAnotherFirstChildAnEmptyOne)
{
    FixtureDir dir;
    const struct {
        const char* name;
        // The wrong root differs from the right one only in case, and the garbled text breaks off
        // before its closing tags.
        QByteArray text;
    } broken[] = {
        {"empty.xml", ""},
        {"wrongroot.xml", "<UI><ActionGroup><Action objectName=\"a\"/></ActionGroup></UI>"},
        {"childless.xml", "<ui/>"},
        {"garbled.xml", "<ui><ActionGroup>"},
    };
    for (const auto& file : broken)
        EXPECT_EQ(UIMenu::createFromFile(dir.write(file.name, file.text), nullptr), nullptr) << file.name;
    EXPECT_EQ(UIMenu::createFromFile(dir.path("missing.xml"), nullptr), nullptr);

    // Only the first child of the root counts: it is no ActionGroup, so the menu comes out empty
    // although a valid group follows.
    QPointer<UIMenu> empty = UIMenu::createFromFile(
        dir.write("other.xml", "<ui><Menu/><ActionGroup><Action objectName=\"a\"/></ActionGroup></ui>"), nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->actions().isEmpty());
    dispose(empty);
}

TEST(UIMenu, ActionsReachSlotsNamedAfterThemWithABoolArgument)
{
    FixtureDir dir;
    Receiver receiver;
    // With a direct connection the slots have run when trigger() returns, so the counters can be
    // read without processing events.
    QPointer<UIMenu> menu = UIMenu::createFromFile(dir.write("nested.xml", kNestedMenu), &receiver,
                                                   Qt::DirectConnection);
    ASSERT_NE(menu, nullptr);
    menu->actionByName(QStringLiteral("quit"))->trigger();
    menu->actionByName(QStringLiteral("inner"))->trigger();  // in a submenu, slot of the base class
    menu->actionByName(QStringLiteral("my_quit"))->trigger();
    EXPECT_EQ(receiver.quitWithArgument, 1);
    // Where both overloads exist, the one taking the bool is connected, and it alone.
    EXPECT_EQ(receiver.quitWithout, 0);
    EXPECT_EQ(receiver.inherited, 1);
    EXPECT_EQ(receiver.underscored, 0);  // "_" in the name splits the slot name

    // By hand, among all descendants.
    EXPECT_TRUE(menu->connectActionSingal(QStringLiteral("my_quit"), &receiver, SLOT(on_quit_triggered())));
    EXPECT_FALSE(menu->connectActionSingal(QStringLiteral("nothing"), &receiver, SLOT(on_quit_triggered())));
    // This action had no slot until the connection made by hand, so the count of 1 below comes
    // from that connection alone.
    menu->actionByName(QStringLiteral("my_quit"))->trigger();
    EXPECT_EQ(receiver.quitWithout, 1);
    dispose(menu);
}

TEST(UIMenu, FindsDepthFirstAndRemovesANameEverywhere)
{
    QPointer<UIMenu> menu = UIMenu::createPopupMenu();
    auto add = [](QMenu* into, const char* name) {
        // addAction() makes the menu the parent of the action, which the ownership check at the
        // end relies on.
        QAction* action = into->addAction(QString::fromLatin1(name));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QAction* first = add(menu, "x");
    auto* sub = new UIMenu(menu);
    // The name goes on the menuAction(), since that is the entry the outer menu lists.
    sub->menuAction()->setObjectName(QStringLiteral("sub"));
    menu->addMenu(sub);
    QAction* inSub = add(sub, "y");
    QAction* xInSub = add(sub, "x");
    add(menu, "y");

    EXPECT_EQ(menu->actionByName(QStringLiteral("x")), first);
    // The entries are x, sub (y, x), y. The search enters "sub" before moving on to its next
    // sibling.
    EXPECT_EQ(menu->actionByName(QStringLiteral("y")), inSub);  // the submenu stands before the later "y"
    EXPECT_EQ(menu->actionByName(QStringLiteral("none")), nullptr);

    menu->removeAction(QStringLiteral("x"));
    EXPECT_EQ(namesOf(menu), (QStringList{"sub", "y"}));
    EXPECT_EQ(namesOf(sub), QStringList{"y"});
    EXPECT_EQ(xInSub->parent(), sub);  // taken out, not deleted
    dispose(menu);
}

TEST(UIMenu, PlacementAgainstTheAnchorStaysOnTheScreen)
{
    // QRect::bottom() and right() name the last pixel inside, top + height - 1. An anchor at (100,
    // 100) of 80 x 30 thus has its bottom right at (179, 129).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        QRect anchor;
        UIMenu::AlignCorner corner;
    };
    const Case cases[] = {
        {"below bottom-left", QRect(100, 100, 80, 30), UIMenu::BottomLeftCorner},
        {"below bottom-right", QRect(100, 100, 80, 30), UIMenu::BottomRightCorner},
        {"above top-left", QRect(100, 300, 80, 30), UIMenu::TopLeftCorner},
        {"above top-right", QRect(100, 300, 80, 30), UIMenu::TopRightCorner},
        {"corner 4 at the bottom edge", QRect(300, screen.bottom() - 40, 80, 30), UIMenu::BottomRightCorner},
        {"automatic with room", QRect(100, 100, 80, 30), UIMenu::AutoCorner},
        {"automatic at the bottom-right", QRect(screen.right() - 60, screen.bottom() - 40, 50, 30),
         UIMenu::AutoCorner},
    };
    for (const Case& c : cases) {
        QPointer<UIMenu> menu = UIMenu::createPopupMenu();
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("item %1").arg(i));
        // Taken before the popup, to work out below which placement the menu has room for.
        const QSize s = menu->sizeHint();
        menu->popup(c.anchor, c.corner);
        ASSERT_TRUE(menu->isVisible()) << c.name;
        const QRect g = menu->geometry();
        EXPECT_TRUE(screen.contains(g)) << c.name;
        switch (c.corner) {
        case UIMenu::BottomLeftCorner:
            EXPECT_EQ(g.topLeft(), c.anchor.bottomLeft()) << c.name;
            break;
        case UIMenu::BottomRightCorner:
            // In the bottom edge case the anchor ends at screen.bottom() - 40 + 29, which leaves
            // 11 pixels below it, too few for six items.
            if (c.anchor.bottom() + s.height() <= screen.bottom()) {
                EXPECT_EQ(g.topLeft(), c.anchor.bottomRight()) << c.name;
            } else {
                // Moved up until its bottom is on the screen.
                EXPECT_EQ(g.bottom(), screen.bottom()) << c.name;
                EXPECT_EQ(g.left(), c.anchor.right()) << c.name;
            }
            break;
        case UIMenu::TopLeftCorner:
            // The menu ends in the pixel row just above the anchor: for an anchor at y 300 its
            // last row is 299.
            EXPECT_EQ(g.bottomLeft(), c.anchor.topLeft() - QPoint(0, 1)) << c.name;
            break;
        case UIMenu::TopRightCorner:
            EXPECT_EQ(g.bottomLeft(), c.anchor.topRight() - QPoint(0, 1)) << c.name;
            break;
        case UIMenu::AutoCorner:
            // Testing the width is enough to tell the two automatic cases apart: the second anchor
            // ends 11 pixels short of both the right and the bottom edge.
            if (c.anchor.right() + s.width() <= screen.right()) {
                EXPECT_EQ(g.topLeft(), c.anchor.bottomRight()) << c.name;
            } else {
                // No room below or to the right: opens upwards, to the left.
                EXPECT_EQ(g.bottom(), c.anchor.top() - 1) << c.name;
                EXPECT_EQ(g.left(), c.anchor.left() - s.width()) << c.name;
            }
            break;
        }
        // It fades in, as the system animates no menus here.
        auto* fade = menu->findChild<QPropertyAnimation*>();
        ASSERT_NE(fade, nullptr) << c.name;
        EXPECT_EQ(fade->propertyName(), QByteArray("windowOpacity"));
        EXPECT_EQ(fade->duration(), 450);
        dispose(menu);
        // Null only if the menu deletes itself on closing, which menus from createPopupMenu() must
        // do as well.
        EXPECT_TRUE(menu.isNull()) << c.name;
    }
}

TEST(UIMenu, ItemsAreDrawnWithTheMenuImagesAndSeparatorLines)
{
    QPointer<UIMenu> menu = UIMenu::createPopupMenu();
    QAction* first = menu->addAction(QStringLiteral("first"));
    menu->addSeparator();
    QAction* disabled = menu->addAction(QStringLiteral("disabled"));
    disabled->setEnabled(false);
    EXPECT_EQ(menu->style(), UICustomMenuStyle::instance());
    EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(menu->contentsMargins(), QMargins(0, 3, 0, 3));

    menu->popup(QPoint(50, 50));
    // Makes the item draw as selected; it has to come before the grab, which paints the menu in
    // its present state.
    menu->setActiveAction(first);
    const QImage image = menu->grab().toImage();
    const QRect firstRect = menu->actionGeometry(first);
    // The selected item's hover image (its fill) in the middle of the item.
    EXPECT_EQ(QColor(image.pixel(firstRect.center())).rgb(), qRgb(255, 238, 226));

    QStyleOptionMenuItem separator;
    separator.menuItemType = QStyleOptionMenuItem::Separator;
    // The size is fixed: the 50 x 20 passed as content has no effect.
    EXPECT_EQ(menu->style()->sizeFromContents(QStyle::CT_MenuItem, &separator, QSize(50, 20), menu), QSize(10, 4));
    const QRect line = menu->actionGeometry(menu->actions().at(1));
    // The line is two pixels thick. At a height of 4, mid is y + 2, so the darker row is y + 1 and
    // the lighter one y + 2.
    const int mid = line.y() + line.height() / 2;
    EXPECT_EQ(QColor(image.pixel(line.x() + 20, mid - 1)).rgb(), qRgb(230, 237, 242));
    EXPECT_EQ(QColor(image.pixel(line.x() + 20, mid)).rgb(), qRgb(249, 252, 254));
    // Items grow on the classic style's sizes: an icon column of at least
    // 20, and 4 more pixels of height for a normal item without icon.
    std::unique_ptr<QStyle> classic(QStyleFactory::create(QStringLiteral("Windows")));
    QStyleOptionMenuItem plain;
    plain.initFrom(menu);
    plain.menuItemType = QStyleOptionMenuItem::Normal;
    plain.text = QStringLiteral("x");
    // Copied from the plain option, so that the two differ in nothing but the icon and its column
    // width.
    QStyleOptionMenuItem withIcon = plain;
    withIcon.icon = QIcon(QStringLiteral(":/theme/menu/gui_menu_action_checked.png"));
    withIcon.maxIconWidth = 24;
    const QSize content(40, 16);
    for (const QStyleOptionMenuItem* option : {&plain, &withIcon}) {
        const QSize base = classic->sizeFromContents(QStyle::CT_MenuItem, option, content, menu);
        const QSize grown = menu->style()->sizeFromContents(QStyle::CT_MenuItem, option, content, menu);
        // The plain option has no icon width and gets the minimum, 20 + 15 = 35 more than the
        // classic width; the one with an icon gets 24 + 15 = 39.
        EXPECT_EQ(grown.width(), qMax(option->maxIconWidth, 20) + base.width() + 15);
        EXPECT_EQ(grown.height(), base.height() + (option->icon.isNull() ? 6 : 2));
    }
    dispose(menu);
}

#include "uimenu_test.moc"
