/*
 * Checks check boxes, radio buttons and radio groups through simulated input, and compares the
 * states, signals and pictures that result. Boxes puts single controls into a scene at a known
 * size, and Group loads a whole radio group from a layout written to a temporary folder. Both
 * click at an item's centre, so the item needs its geometry before the first click. SignalLog
 * turns two signals into one list of strings, which lets a test compare their order as well as
 * their number.
 */
#include "ninepatchimageitem.h"
#include "uicheckboxcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uiradiobuttongroup.h"
#include "xmluibuilder.h"

#include "sceneinput.h"
#include "viewkittesthelpers.h"

#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using viewkittest::FixtureDir;
using viewkittest::SceneInput;

namespace {

// Records the box's two signals in the order they come.
struct SignalLog {
    QStringList entries;
    // The lambdas hold this log's address, so the log must stay in place for as long as the box
    // can still signal.
    explicit SignalLog(UICheckBoxControl* box)
    {
        QObject::connect(box, &UICheckBoxControl::stateChanged,
                         [this](bool on) { entries << QStringLiteral("changed %1").arg(on); });
        QObject::connect(box, &UICheckBoxControl::stateSelected,
                         [this](bool on) { entries << QStringLiteral("selected %1").arg(on); });
    }
};

// Gives the first picture item among the box's direct children, or null when it has none.
NinePatchImageItem* imageOf(UICheckBoxControl* box)
{
    for (QGraphicsItem* child : box->childItems()) {
        if (auto* image = dynamic_cast<NinePatchImageItem*>(child))
            return image;
    }
    return nullptr;
}

struct Boxes {
    QGraphicsScene scene;
    // Holds a reference to the scene, so the scene has to be declared above it.
    SceneInput input{scene};

    template <typename T>
    T* add(const QPointF& pos)
    {
        auto* box = new T;
        scene.addItem(box);
        box->setPos(pos);
        // The fixed size gives every control the same hit area: one at (10, 10) covers x 10 to 130
        // and y 10 to 34.
        box->resize(120, 24);
        return box;
    }
};

} // namespace

TEST(UICheckBoxControl, ClickTogglesAndSignalsChangeThenSelection)
{
    Boxes boxes;
    auto* box = boxes.add<UICheckBoxControl>(QPointF(10, 10));
    SignalLog log(box);
    boxes.input.click(SceneInput::centreOf(box));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    boxes.input.click(SceneInput::centreOf(box));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    SceneInput::key(box, Qt::Key_Space);
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(log.entries, QStringList({"changed 1", "selected 1", "changed 0", "selected 0", "changed 1", "selected 1"}));

    // In code: only stateChanged, and only on a real change; a partially
    // checked box clicked becomes unchecked.
    log.entries.clear();
    // The box is checked already, so this call is silent. The partial state then reports "changed
    // 0", as only the full check counts as on, and the click adds "changed 0" and "selected 0".
    box->setCheckState(Qt::Checked);
    box->setCheckState(Qt::PartiallyChecked);
    boxes.input.click(SceneInput::centreOf(box));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(log.entries, QStringList({"changed 0", "changed 0", "selected 0"}));
}

TEST(UICheckBoxControl, ReleasesThatDoNotCount)
{
    Boxes boxes;
    auto* box = boxes.add<UICheckBoxControl>(QPointF(10, 10));
    SignalLog log(box);
    // Pressed on the box, released outside it.
    boxes.input.press(SceneInput::centreOf(box));
    // Far outside the box, which ends at (130, 34).
    boxes.input.release(QPointF(300, 300));
    // The right button is not taken at all.
    boxes.input.click(SceneInput::centreOf(box), Qt::RightButton);
    // Disabled: neither the mouse nor Space.
    box->setEnabled(false);
    boxes.input.click(SceneInput::centreOf(box));
    // Checked once for all the attempts above: a signal from any of them would still be in the
    // log.
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    // The "enable" property follows the item's enabled state.
    EXPECT_FALSE(box->property("enable").toBool());
}

TEST(UICheckBoxControl, ASignalHandlerThatSetsTheStateGetsNoNestedSignal)
{
    UICheckBoxControl box;
    int calls = 0;
    QObject::connect(&box, &UICheckBoxControl::stateChanged, [&](bool) {
        ++calls;
        // Sets the state back from inside the signal. That inner change is not signalled, or calls
        // would be 2 after the first round.
        box.setCheckState(Qt::Unchecked);  // veto
    });
    box.setCheckState(Qt::Checked);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    // The veto left the box unchecked, so this is a real change again and brings the second call.
    box.setCheckState(Qt::Checked);
    EXPECT_EQ(calls, 2);
}

// The sub-frame shown for each state and look, from the default strip.
TEST(UICheckBoxControl, PicturePerStateAndLook)
{
    Boxes boxes;
    auto* box = boxes.add<UICheckBoxControl>(QPointF(0, 0));
    NinePatchImageItem* image = imageOf(box);
    ASSERT_NE(image, nullptr);
    struct Case {
        Qt::CheckState state;
        bool hovered, enabled;
        int subFrame;
    };
    // The sub-frame is a base for the state (0 unchecked, 4 checked, 8 partial) plus an offset for
    // the look (0 normal, 1 hovered, 3 disabled). A hovered checked box shows 4 + 1 = 5, a
    // disabled partial one 8 + 3 = 11.
    const Case cases[] = {
        {Qt::Unchecked, false, true, 0},      {Qt::Unchecked, true, true, 1},   {Qt::Unchecked, false, false, 3},
        {Qt::Checked, false, true, 4},        {Qt::Checked, true, true, 5},     {Qt::Checked, false, false, 7},
        {Qt::PartiallyChecked, false, true, 8}, {Qt::PartiallyChecked, false, false, 11},
    };
    for (const Case& c : cases) {
        box->setEnabled(c.enabled);
        // The pointer moves before the state is set, so the picture has to keep the hovered look
        // through a state change.
        boxes.input.move(c.hovered ? SceneInput::centreOf(box) : QPointF(500, 500));
        box->setCheckState(c.state);
        SCOPED_TRACE(testing::Message() << "state " << c.state << " hovered " << c.hovered << " enabled " << c.enabled);
        EXPECT_EQ(image->subIdx(), c.subFrame);
        EXPECT_EQ(image->size(), QSizeF(14, 14));
        // Takes the pointer off again, so that each case starts without a hover left from the one
        // before.
        boxes.input.move(QPointF(500, 500));
    }

    // Every state draws something, the partial one too.
    box->setEnabled(true);
    // The box was left disabled by the last case.
    for (Qt::CheckState state : {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}) {
        box->setCheckState(state);
        const QImage drawn = viewkittest::paintImage(14, 14, [&](QPainter& painter) {
            image->paint(&painter, nullptr, nullptr);
        });
        // The middle pixel of the 14 x 14 picture must be fully opaque, which it would not be if
        // nothing had been painted there.
        EXPECT_EQ(qAlpha(drawn.pixel(7, 7)), 255) << "state " << state;
    }
}

TEST(UICheckBoxControl, ImagePathsFromAttributes)
{
    FixtureDir dir;
    QImage twoLooks(29, 10, QImage::Format_ARGB32);  // two sub-frames of 14 x 10
    twoLooks.fill(Qt::blue);
    // The marked pixel is in the column between the two halves: 14 + 1 + 14 = 29 pixels.
    twoLooks.setPixel(14, 0, 0xFFA200A2);
    const QString checked = dir.save("checked.png", twoLooks);
    const QString unchecked = dir.save("unchecked.png", viewkittest::filledImage(12, 12, Qt::green));

    UICheckBoxControl box;
    NinePatchImageItem* image = imageOf(&box);
    // The first path is the checked picture and the last the unchecked one. Their sizes differ, so
    // the size alone tells below which one is shown.
    box.setProperty("imagePath", QString(checked + "||||" + unchecked));
    EXPECT_EQ(box.property("imagePath").toString(), QString());
    EXPECT_EQ(image->size(), QSizeF(12, 12));
    box.setCheckState(Qt::Checked);
    EXPECT_EQ(image->size(), QSizeF(14, 10));
    box.setCheckState(Qt::PartiallyChecked);  // no looks of its own: the checked ones
    EXPECT_EQ(image->size(), QSizeF(14, 10));
    box.setProperty("imagePath", QString());
    EXPECT_TRUE(image->pixmap().isNull());
}

TEST(UICheckBoxControl, TextIsElidedToTheRoomBesideTheBox)
{
    UICheckBoxControl box;
    const QString text = QStringLiteral("Remember the password on this computer");
    box.resize(80, 24);
    box.setText(text);
    EXPECT_EQ(box.text(), text);
    EXPECT_NE(box.shownText(), text);
    EXPECT_TRUE(box.shownText().endsWith(QChar(0x2026)));
    const QFontMetrics metrics(box.font());
    // The text has what the 14-pixel box and a gap of 6 leave over: 80 - 14 - 6 = 60 pixels.
    EXPECT_LE(metrics.horizontalAdvance(box.shownText()), 80 - 14 - 6);
    box.resize(400, 24);
    // With enough room the full text comes back, so eliding must not change the stored text.
    EXPECT_EQ(box.shownText(), text);
    box.setProperty("textColor", QColor(255, 122, 35));
    EXPECT_EQ(box.textColor(), QColor(255, 122, 35));
}

TEST(UIRadioButtonControl, TheUserSelectsButNeverClears)
{
    Boxes boxes;
    auto* radio = boxes.add<UIRadioButtonControl>(QPointF(0, 0));
    SignalLog log(radio);
    boxes.input.click(SceneInput::centreOf(radio));
    EXPECT_EQ(radio->checkState(), Qt::Checked);
    boxes.input.click(SceneInput::centreOf(radio));
    SceneInput::key(radio, Qt::Key_Space);
    EXPECT_EQ(radio->checkState(), Qt::Checked);
    // Neither the second click nor Space adds an entry, and a radio button's click brings no
    // "selected" as a check box's does.
    EXPECT_EQ(log.entries, QStringList({"changed 1"}));
    // Pixmaps loaded from the same file share one cache entry, so equal keys show that the radio
    // button uses this picture.
    EXPECT_EQ(imageOf(radio)->pixmap().cacheKey(), QPixmap(QStringLiteral(":/theme/gui_radiobox.png")).cacheKey());
}

namespace {

// A group from a layout file: two direct radio buttons and one inside a row.
struct Group {
    QGraphicsScene scene;
    // Belongs to the scene once it is added, and goes with it.
    UIControl* root = new UIControl;
    UIRadioButtonGroup* group = nullptr;
    // These turn null when a button is deleted, which lets checked() skip it and keeps the other
    // indexes as they are.
    QList<QPointer<UIRadioButtonControl>> radios;
    QList<UIRadioButtonControl*> announced;
    SceneInput input{scene};

    Group()
    {
        scene.addItem(root);
        // The folder is needed only while the layout is read, so it lives no longer than the
        // constructor.
        FixtureDir dir;
        const QString path = dir.write("group.xml", R"(<ui>
            <UIRadioButtonGroup objectName="group" layout="VBox">
              <UIRadioButtonControl objectName="low" text="low" fixHeight="24"/>
              <UIRadioButtonControl objectName="mid" text="mid" fixHeight="24"/>
              <UIControl objectName="row" layout="HBox" fixHeight="24">
                <UIRadioButtonControl objectName="high" text="high"/>
              </UIControl>
            </UIRadioButtonGroup></ui>)");
        EXPECT_TRUE(XmlUIBuilder::createFromFile(path, root));
        group = root->findChild<UIRadioButtonGroup*>(QStringLiteral("group"));
        group->resize(120, 72);
        // Lays the group out at once, without an event loop: 72 pixels give three rows of 24.
        // Without it the clicks would have no valid centres to aim at.
        group->layout()->activate();
        for (const char* name : {"low", "mid", "high"})
            radios << root->findChild<UIRadioButtonControl*>(QString::fromLatin1(name));
        QObject::connect(group, &UIRadioButtonGroup::radioSelected,
                         [this](UIRadioButtonControl* button) { announced << button; });
        // The row has a layout of its own, which must run after the group's has given the row its
        // size.
        static_cast<QGraphicsLayout*>(root->findChild<UIControl*>(QStringLiteral("row"))->layout())->activate();
    }
    void click(int i) { input.click(SceneInput::centreOf(radios.at(i))); }
    // The indexes of the checked buttons, 0 low, 1 mid and 2 high. Only the buttons from the
    // layout file are looked at.
    QList<int> checked() const
    {
        QList<int> result;
        for (int i = 0; i < radios.size(); ++i) {
            if (radios.at(i) && radios.at(i)->checkState() == Qt::Checked)
                result << i;
        }
        return result;
    }
};

} // namespace

TEST(UIRadioButtonGroup, SelectingOneClearsTheOthersAndIsAnnouncedOnce)
{
    Group g;
    ASSERT_EQ(g.group->buttons().size(), 3);  // each once, the nested one too
    g.click(0);
    EXPECT_EQ(g.checked(), QList<int>{0});
    ASSERT_EQ(g.announced.size(), 1);
    EXPECT_EQ(g.announced.at(0), g.radios.at(0));

    // The spies start after the first click, so they see only what the second selection does to
    // the two other buttons.
    QSignalSpy lowChanged(g.radios.at(0).data(), &UICheckBoxControl::stateChanged);
    QSignalSpy midChanged(g.radios.at(1).data(), &UICheckBoxControl::stateChanged);
    g.click(2);
    EXPECT_EQ(g.checked(), QList<int>{2});
    ASSERT_EQ(lowChanged.count(), 1);
    EXPECT_FALSE(lowChanged.at(0).at(0).toBool());
    EXPECT_TRUE(midChanged.isEmpty());  // was not checked
    ASSERT_EQ(g.announced.size(), 2);
    EXPECT_EQ(g.announced.at(1), g.radios.at(2));

    // The checked one again: nothing.
    g.click(2);
    EXPECT_EQ(g.announced.size(), 2);
    // In code, too, the group keeps one selected.
    g.radios.at(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(g.checked(), QList<int>{1});
    EXPECT_EQ(g.announced.size(), 3);

    // A button added later in code takes part.
    auto* extra = new UIRadioButtonControl(g.group);
    g.group->addItem(extra);
    // Added twice on purpose: the group must count it once, giving 3 + 1 = 4.
    g.group->addItem(extra);
    EXPECT_EQ(g.group->buttons().size(), 4);
    extra->setCheckState(Qt::Checked);
    // Empty because the new button, now the selected one, is not among the three that checked()
    // looks at.
    EXPECT_EQ(g.checked(), QList<int>{});
    EXPECT_EQ(g.announced.size(), 4);
}

// Buttons that go away while the group lives: destroyed (a direct child or a
// nested one, the selected one or not) or taken out of it. The next selection
// must neither touch them nor miss the others.
TEST(UIRadioButtonGroup, ButtonsThatGoAwayDropOut)
{
    struct Case {
        const char* name;
        int selectedFirst;  // -1: none
        int goes;
        bool destroy;       // else reparented out of the group
        int selectNext;
    };
    const Case cases[] = {
        {"destroy the selected direct child", 0, 0, true, 1},
        {"destroy an unselected direct child", 1, 0, true, 2},
        {"destroy the selected nested button", 2, 2, true, 0},
        {"destroy an unselected nested button", 0, 2, true, 1},
        {"take a direct child out", 0, 1, false, 2},
        {"take the selected one out", 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, as the case before has lost a button.
        Group g;
        if (c.selectedFirst >= 0)
            g.click(c.selectedFirst);
        UIRadioButtonControl* leaving = g.radios.at(c.goes);
        // Owns the button that was taken out, and so deletes it at the end of the case.
        std::unique_ptr<UIControl> elsewhere;
        if (c.destroy) {
            delete leaving;
        } else {
            elsewhere = std::make_unique<UIControl>();
            // Both parents change: the item parent decides where the button is drawn, the object
            // parent who owns it.
            leaving->setParentItem(elsewhere.get());
            leaving->setParent(elsewhere.get());
            // Clears a button that was selected when it left, so that checked() below counts only
            // the group's own choice.
            leaving->setCheckState(Qt::Unchecked);
        }
        EXPECT_EQ(g.group->buttons().size(), c.destroy || c.goes != 2 ? 2 : 3);
        // Forgets the first selection, so that the count below is of the next one alone.
        g.announced.clear();
        g.click(c.selectNext);
        EXPECT_EQ(g.checked(), QList<int>{c.selectNext});
        EXPECT_EQ(g.announced.size(), 1);
        if (!c.destroy) {
            // It no longer belongs: selecting it clears nobody.
            leaving->setCheckState(Qt::Checked);
            EXPECT_EQ(g.radios.at(c.selectNext)->checkState(), Qt::Checked);
            EXPECT_EQ(g.announced.size(), 1);
        }
    }
}
