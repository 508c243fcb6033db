#include "uibasewindow.h"
#include "windowplacement.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Where a window of 400 x 300 goes on a 1280 x 800 screen, given what the
// program keeps on top there.
TEST(WindowPlacement, ClearOfWhatIsKeptOnTopNearestWhereItWasAsked)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(400, 300);
    // A region box at the top: its band and thin border round a capture,
    // with the tool bar above the band.
    const QRegion box = QRegion(35, 50, 731, 31) + QRegion(35, 81, 5, 400) + QRegion(761, 81, 5, 400) +
                        QRegion(35, 481, 731, 5);
    const QRegion bar(35, 4, 317, 44);
    // Another window of the program, not kept on top.
    const QRegion main(520, 62, 280, 675);
    const struct {
        const char* what;
        QPoint asked;
        QRegion covered;
        QPoint placed;
        QRegion others;
    } cases[] = {
        {"nothing on top: as asked, off the screen and over the others too", {-50, 700}, {}, {-50, 700}, main},
        {"clear already", {800, 200}, box + bar, {800, 200}, {}},
        {"inside the captured area, clear of the frame", {100, 120}, box + bar, {100, 120}, {}},
        {"under the tool bar: the nearest clear place, below the band", {0, 0}, box + bar, {40, 81}, {}},
        {"off the screen: back on it", {1100, 700}, box + bar, {880, 500}, {}},
        {"across a band: to its nearer side", {300, 250}, QRegion(0, 400, 1280, 30), {300, 100}, {}},
        {"no clear place: where it meets the least", {440, 250}, QRegion(0, 0, 1280, 390) + QRegion(0, 600, 1280, 5),
         {440, 390}, {}},
        {"over another window: beside it, where there is room", {440, 250}, bar, {120, 250}, main},
        {"over another window and under the bar: off the bar first", {560, 0}, QRegion(0, 0, 1280, 200),
         {560, 200}, QRegion(0, 200, 1280, 600)},
    };
    for (const auto& c : cases) {
        const QRect placed = windowplacement::clearPlace(QRect(c.asked, size), c.covered, screen, c.others);
        EXPECT_EQ(placed, QRect(c.placed, size)) << c.what;
    }
}

// While a window kept on top shows: a window centred over its parent or
// the screen moves clear of it (and of nothing else); a window left to the
// window manager opens clear of it and of the program's other windows.
// While none shows, or only a tooltip, neither moves.
TEST(WindowPlacement, WindowsOpenClearOfWindowsKeptOnTop)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(screen.center().x() - 100, screen.top() + 20, 200, screen.height() - 40);
    main.show();
    QWidget bar;
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.setGeometry(screen.center().x() - 150, screen.center().y() - 20, 300, 40);

    UIBaseWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(200, 100);
    const QPoint centred(screen.x() + (screen.width() - 200) / 2, screen.y() + (screen.height() - 100) / 2);
    const auto fresh = [] {
        auto opened = std::make_unique<UIBaseWindow>();
        opened->setAttribute(Qt::WA_DeleteOnClose, false);
        opened->resize(200, 100);
        return opened;
    };
    window.centerWindow();
    EXPECT_EQ(window.pos(), centred) << "the bar is hidden";
    auto leftAlone = fresh();
    const QPoint automatic = leftAlone->pos();
    windowplacement::openClear(leftAlone.get());
    EXPECT_EQ(leftAlone->pos(), automatic);

    bar.show();
    window.centerWindow();
    EXPECT_FALSE(bar.geometry().intersects(window.geometry()));
    EXPECT_TRUE(screen.contains(window.geometry()));
    auto opened = fresh();
    windowplacement::openClear(opened.get());
    EXPECT_FALSE(bar.geometry().intersects(opened->geometry()));
    EXPECT_FALSE(main.geometry().intersects(opened->geometry()));
    EXPECT_TRUE(screen.contains(opened->geometry()));

    // What is no window of its own is not in the way: a control's widget
    // drawn in a scene (top-level, in the scene's coordinates), a widget
    // past the window manager (the tray icon), a minimised window.
    const QRect where = opened->geometry();
    QGraphicsScene scene;
    auto* embedded = new QWidget;
    embedded->setGeometry(where);
    scene.addWidget(embedded)->show();
    QWidget bypassing(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    bypassing.setGeometry(where);
    bypassing.show();
    QWidget minimised;
    minimised.setGeometry(where);
    minimised.showMinimized();
    ASSERT_TRUE(embedded->isVisible());
    auto again = fresh();
    windowplacement::openClear(again.get());
    EXPECT_EQ(again->geometry(), where);
    bypassing.hide();
    minimised.hide();

    // Tooltips and menus come and go: nothing to keep clear of.
    bar.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.show();
    window.centerWindow();
    EXPECT_EQ(window.pos(), centred);
    leftAlone = fresh();
    windowplacement::openClear(leftAlone.get());
    EXPECT_EQ(leftAlone->pos(), automatic);
}
