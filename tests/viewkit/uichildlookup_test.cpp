/*
 * Checks that looking up a child control by name and class returns the right object, logs at most
 * one message and leaves a record in a live recorder. A fixture builds a small tree of controls,
 * and both tests query it from its root. The first runs a table of cases through the untyped
 * lookup and compares result, log and record, then tries the typed templates. The second nests
 * recorders to see which of them receives each lookup.
 */
#include "uichildlookup.h"

#include "qtmessagecapture.h"

#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"

#include <gtest/gtest.h>

namespace {

// An owner with a label "title", and below a box a button "ok" and a second
// "title": the lookups find what Qt's findChild finds.
class ChildLookupTest : public ::testing::Test {
protected:
    ChildLookupTest()
    {
        owner.setObjectName(QStringLiteral("panel"));
        title = child<UILabelControl>(&owner, "title");
        UIControl* box = child<UIControl>(&owner, "box");
        ok = child<UIButtonControl>(box, "ok");
        // Not kept in a member: a lookup that wrongly returned this deeper label would differ from
        // the title pointer, although name and class are the same.
        child<UILabelControl>(box, "title");
    }

    template <class T>
    static T* child(UIControl* parent, const char* name)
    {
        auto* made = new T(parent);
        // The lookups search the QObject tree, so the parent is set explicitly here; it also makes
        // the parent delete the child.
        made->setParent(parent);
        made->setObjectName(QLatin1String(name));
        return made;
    }

    // Held by value, it deletes the whole tree with the fixture; the pointers below only borrow
    // from it.
    UIControl owner;
    UILabelControl* title = nullptr;
    UIButtonControl* ok = nullptr;
};

TEST_F(ChildLookupTest, FindsByNameAndClassAndSaysWhatIsMissingOrOfAnotherClass)
{
    enum Expected { None, Title, Ok };
    struct Case {
        const char* what;
        const char* name;
        const QMetaObject* type;
        UIChildNeed need;
        Expected found;
        const char* message;     // part of the one message logged; null: none
        const char* foundClass;  // as recorded
    };
    const Case cases[] = {
        {"a required control that is there", "ok", &UIButtonControl::staticMetaObject, UIChildNeed::Required, Ok,
         nullptr, "UIButtonControl"},
        {"the nearer of two of a name, as findChild", "title", &UILabelControl::staticMetaObject,
         UIChildNeed::Required, Title, nullptr, "UILabelControl"},
        {"a control asked for by its base class", "ok", &UIControl::staticMetaObject, UIChildNeed::Optional, Ok,
         nullptr, "UIButtonControl"},
        {"a required control that is missing", "cancel", &UIButtonControl::staticMetaObject, UIChildNeed::Required,
         None, "UIControl panel: its layout has no UIButtonControl named \"cancel\"", ""},
        {"an optional control that is missing", "cancel", &UIButtonControl::staticMetaObject, UIChildNeed::Optional,
         None, nullptr, ""},
        {"an optional control of another class", "ok", &UILabelControl::staticMetaObject, UIChildNeed::Optional, None,
         "UIControl panel: \"ok\" in its layout is a UIButtonControl, not a UILabelControl", "UIButtonControl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::QtMessageCapture messages;
        // Made anew for each case and before the lookup, so the single record expected below can
        // only come from this case.
        UIChildLookupRecorder recorder;
        const QObject* found = lookUpChild(&owner, QLatin1String(c.name), *c.type, c.need);
        // The cast gives the branches a common pointer type, as the button and the label are
        // different classes.
        EXPECT_EQ(found, c.found == Ok ? static_cast<QObject*>(ok) : c.found == Title ? title : nullptr);
        const std::string logged = messages.messages().join(QLatin1Char('\n')).toStdString();
        if (c.message) {
            EXPECT_EQ(messages.messages().size(), 1) << logged;
            EXPECT_TRUE(messages.contains(QLatin1String(c.message))) << logged;
        } else {
            EXPECT_TRUE(messages.messages().isEmpty()) << logged;
        }
        // Stops the test here if nothing was recorded, since front() on an empty container is
        // undefined.
        ASSERT_EQ(recorder.lookups().size(), 1u);
        const UIChildLookup& lookup = recorder.lookups().front();
        EXPECT_EQ(lookup.ownerClass, QStringLiteral("UIControl"));
        EXPECT_EQ(lookup.expectedClass, QLatin1String(c.type->className()));
        // The actual class of the object, not the one asked for: "ok" sought as UIControl records
        // UIButtonControl, and a missing child records an empty string.
        EXPECT_EQ(lookup.foundClass, QLatin1String(c.foundClass));
        // A name hit of the wrong class is no match: the last case records UIButtonControl as
        // found, yet matched is false.
        EXPECT_EQ(lookup.matched, found != nullptr);
    }
    // The typed forms are the same lookups.
    EXPECT_EQ(findRequiredChild<UIButtonControl>(&owner, QStringLiteral("ok")), ok);
    EXPECT_EQ(findOptionalChild<UILabelControl>(&owner, QStringLiteral("title")), title);
}

// A recorder takes the lookups made while it lives, an inner one until it goes.
TEST_F(ChildLookupTest, RecordersTakeTheLookupsWhileTheyLive)
{
    // No recorder lives yet, so this lookup must not turn up in outer.
    findRequiredChild<UIButtonControl>(&owner, QStringLiteral("ok"));
    UIChildLookupRecorder outer;
    findRequiredChild<UIButtonControl>(&owner, QStringLiteral("ok"));
    {
        UIChildLookupRecorder inner;
        findOptionalChild<UILabelControl>(&owner, QStringLiteral("title"));
        ASSERT_EQ(inner.lookups().size(), 1u);
        EXPECT_EQ(inner.lookups().front().need, UIChildNeed::Optional);
    }
    // With inner destroyed, outer receives lookups again.
    findRequiredChild<UILabelControl>(&owner, QStringLiteral("title"));
    // Of the four lookups, outer holds the second and the fourth: the first came too early and the
    // third went to inner alone.
    ASSERT_EQ(outer.lookups().size(), 2u);
    EXPECT_EQ(outer.lookups()[0].name, QStringLiteral("ok"));
    EXPECT_EQ(outer.lookups()[1].name, QStringLiteral("title"));
}

} // namespace
