/*
 * Checks how XML descriptions become trees of controls and windows. Most tests write a small
 * document into a FixtureDir, build it with XmlUIBuilder::createFromFile and then find the results
 * by objectName. ProbeControl and ProbeWindow are registered under their element names during
 * static initialization, which is how the builder can create them. Their ui_setup overrides record
 * when setup ran and what was already in place, the control in a log shared by the whole process.
 * The other tests call the text conversion directly or work on the creator maps, which are also
 * shared by the process.
 */
#include "propertytranslationhelper.h"
#include "propertytypeconversionhelper.h"
#include "typeelement.h"
#include "uibasewindow.h"
#include "uicontrol.h"
#include "xmluibuilder.h"

#include "qtmessagecapture.h"
#include "testpaths.h"
#include "viewkittesthelpers.h"

#include <QColor>
#include <QCoreApplication>
#include <QGraphicsLinearLayout>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTranslator>

#include <gtest/gtest.h>

#include <dlfcn.h>

using viewkittest::FixtureDir;
using testsupport::QtMessageCapture;

namespace {

// The list lives until the process ends and ProbeControls from different tests append to it, so a
// test that compares its content has to clear it first.
QStringList& setupLog()
{
    static QStringList log;
    return log;
}

// A control with a property of every converted type; it notes when its
// ui_setup runs and how many children it had by then.
class ProbeControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(bool flag MEMBER m_flag)
    Q_PROPERTY(int number MEMBER m_number)
    Q_PROPERTY(uint count MEMBER m_count)
    Q_PROPERTY(double ratio MEMBER m_ratio)
    Q_PROPERTY(QString text MEMBER m_text)
    Q_PROPERTY(QSize area MEMBER m_area)
    Q_PROPERTY(QPoint spot MEMBER m_spot)
    Q_PROPERTY(QRectF box MEMBER m_box)
    Q_PROPERTY(QColor tint MEMBER m_tint)
    Q_PROPERTY(Mode mode MEMBER m_mode)
    Q_PROPERTY(Parts parts READ parts WRITE setParts)

public:
    enum Mode : int { Off = 0, On = 1, Auto = 2 };
    // Makes the key names known to the meta-object system, so that the text "On" in an attribute
    // can be turned into the value 1.
    Q_ENUM(Mode)
    enum Part : int { PartA = 1, PartB = 2, PartC = 4 };
    // The parts are separate bits, so a combination keeps its members apart: PartA|PartC is 1 + 4
    // = 5.
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    explicit ProbeControl(QGraphicsItem* parent = nullptr)
        : UIControl(parent)
    {
    }
    // Takes and returns the base type, because the registry holds one function type for all
    // control classes. The new control is handed its parent at construction.
    static UIControl* creatorOfProbeControl(UIControl* parent) { return new ProbeControl(parent); }
    static TypeElement<UIControlCreator> s_creatorProbeControl;
    Parts parts() const { return m_parts; }
    void setParts(Parts parts) { m_parts = parts; }

    // The MEMBER properties write straight into these fields. The defaults differ from the values
    // in the XML of the attribute test, so a match there shows that the write took place.
    bool m_flag = false;
    int m_number = 0;
    uint m_count = 0;
    double m_ratio = 0;
    QString m_text;
    QSize m_area;
    QPoint m_spot;
    QRectF m_box;
    QColor m_tint;
    // Starts at 2, which is neither the value of "On" nor the -1 of an unknown key, so an
    // untouched field can be told from a written one.
    Mode m_mode = Auto;
    Parts m_parts;

protected:
    void ui_setup() override
    {
        // The entry holds the name and the child count, as in "holder:2". The name is right only
        // if the attributes were applied before ui_setup ran.
        setupLog().append(QStringLiteral("%1:%2").arg(objectName()).arg(childItems().size()));
    }
};

// Constructed before the tests start, so the name is in the map when the first document is built.
// The wide string must equal the element name in the XML.
TypeElement<UIControlCreator> ProbeControl::s_creatorProbeControl(L"ProbeControl", &ProbeControl::creatorOfProbeControl);

class ProbeWindow : public UIBaseWindow {
    Q_OBJECT
public:
    explicit ProbeWindow(QWidget* parent = nullptr)
        : UIBaseWindow(parent)
    {
    }
    static UIBaseWindow* creatorOfProbeWindow(UIBaseWindow* parent) { return new ProbeWindow(parent); }
    static TypeElement<UIBaseWindowCreator> s_creatorProbeWindow;
    int setupRuns = 0;
    // -1 means that ui_setup has not run, which a count of 0 could not tell from a run without
    // children.
    int childrenAtSetup = -1;

protected:
    void ui_setup() override
    {
        ++setupRuns;
        // Built controls hang below the root container, since the window is a widget and not a
        // graphics item itself. They are therefore counted there.
        childrenAtSetup = int(rootContainter()->childItems().size());
    }
};

TypeElement<UIBaseWindowCreator> ProbeWindow::s_creatorProbeWindow(L"ProbeWindow", &ProbeWindow::creatorOfProbeWindow);

// Translates "ok" in the layout context only.
class LayoutTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") == 0 && qstrcmp(source, "ok") == 0)
            return QStringLiteral("好");
        // A null string means "no translation here", so Qt goes on to other translators and
        // finally to the source text.
        return QString();
    }
    // No translation data is loaded, so the inherited answer would be that the translator is
    // empty. Qt asks this when a translator is installed.
    bool isEmpty() const override { return false; }
};

// Reads the running number from the default name of a fresh UIControl, after its first 18
// characters. The probe uses up a number itself, so two calls with no control made in between
// differ by exactly 1.
int nextNameNumber()
{
    UIControl probe;
    return probe.objectName().mid(18).toInt();
}

// Puts the body under the <ui> root as it stands, with no escaping, so it must be a well-formed
// fragment. An empty body gives a root without children.
QByteArray ui(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ui>" + body + "</ui>";
}

} // namespace

TEST(PropertyTypeConversion, EveryTypeAndItsFallback)
{
    struct Case {
        int typeId;
        const char* text;
        QVariant expected;  // invalid: the converter gives no value
    };
    // Unusable text ends in one of three ways. Bool and int fall back to false and 0; sizes,
    // points and rectangles become default-constructed values, which is (-1, -1) for QSize but (0,
    // 0) for QPoint; colours and margins give an invalid QVariant. A colour takes three or four
    // parts: without the fourth its alpha is 255, and a part of 300 makes the whole colour
    // unusable.
    const Case cases[] = {
        {QMetaType::Bool, "TRUE", true},
        {QMetaType::Bool, "yes", false},
        {QMetaType::Int, "-42", -42},
        {QMetaType::Int, "abc", 0},
        {QMetaType::UInt, "42", 42u},
        {QMetaType::Double, "2.5", 2.5},
        {QMetaType::QString, "a,b", QStringLiteral("a,b")},
        {QMetaType::QSize, "350,194", QSize(350, 194)},
        {QMetaType::QSize, "350", QSize()},
        {QMetaType::QSize, "1,2,3", QSize()},
        {QMetaType::QSizeF, "1.5,2", QSizeF(1.5, 2)},
        {QMetaType::QSizeF, "7", QSizeF()},
        {QMetaType::QPoint, "3,4", QPoint(3, 4)},
        {QMetaType::QPoint, "3", QPoint()},
        {QMetaType::QPointF, "0.5,1.5", QPointF(0.5, 1.5)},
        {QMetaType::QRect, "1,2,30,40", QRect(1, 2, 30, 40)},
        {QMetaType::QRect, "1,2,30", QRect()},
        {QMetaType::QRectF, "1,2,3.5,4", QRectF(1, 2, 3.5, 4)},
        {QMetaType::QColor, "51,51,51", QColor(51, 51, 51, 255)},
        {QMetaType::QColor, "51,51,51,0", QColor(51, 51, 51, 0)},
        {QMetaType::QColor, "1,2", QVariant()},
        {QMetaType::QColor, "1,2,3,4,5", QVariant()},
        {QMetaType::QColor, "300,0,0", QVariant()},
        {QMetaType::fromType<QMargins>().id(), "2,30,2,20", QVariant::fromValue(QMargins(2, 30, 2, 20))},
        {QMetaType::fromType<QMargins>().id(), "2,30,2", QVariant()},
        {QMetaType::fromType<QMargins>().id(), "1,,2,3", QVariant::fromValue(QMargins(1, 0, 2, 3))},  // empty parts count
    };
    for (const Case& c : cases) {
        const QVariant value = PropertyTypeConversionHelper::convert(c.typeId, QString::fromUtf8(c.text));
        // Validity is compared on its own because an invalid result is an answer too: it tells the
        // caller to write nothing, while a fallback value does get written.
        EXPECT_EQ(value.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(value, c.expected) << c.text << " as " << QMetaType(c.typeId).name();
        }
    }
    // A type without a converter gets the text for Qt's own conversion.
    EXPECT_EQ(PropertyTypeConversionHelper::convert(QMetaType::QFont, QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

TEST(XmlUIBuilder, BuildsTheTreeWithAttributesOfEveryType)
{
    FixtureDir dir;
    // The first element gives each property a usable text, the second one mixes wrong counts and
    // unknown keys. Both stand in one document, so the bad values must not stop the build either.
    const QString file = dir.write("probe.xml", ui(R"(
        <ProbeControl objectName="probe" flag="True" number="12" count="7" ratio="0.25" text="hi"
                      area="3,4" spot="5,6" box="1,2,3,4" tint="10,20,30" mode="On" parts="PartA|PartC"
                      fixSize="350,194" dragFlag="NotDrag" styleId="3" itemSpcing="9"/>
        <ProbeControl objectName="badValues" tint="1,2" mode="on" parts="PartA|Nope" fixSize="350"/>)"));
    UIControl target;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
    // findChild walks the QObject tree, while parentItem() below reads the graphics item tree. A
    // built control has to be in both.
    auto* probe = target.findChild<ProbeControl*>(QStringLiteral("probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->parentItem(), &target);
    EXPECT_TRUE(probe->m_flag);
    EXPECT_EQ(probe->m_number, 12);
    EXPECT_EQ(probe->m_count, 7u);
    EXPECT_DOUBLE_EQ(probe->m_ratio, 0.25);
    EXPECT_EQ(probe->m_text, QStringLiteral("hi"));
    EXPECT_EQ(probe->m_area, QSize(3, 4));
    EXPECT_EQ(probe->m_spot, QPoint(5, 6));
    EXPECT_EQ(probe->m_box, QRectF(1, 2, 3, 4));
    EXPECT_EQ(probe->m_tint, QColor(10, 20, 30));
    EXPECT_EQ(probe->m_mode, ProbeControl::On);
    // "PartA|PartC" is split at the bar and combined again: 1 | 4 = 5.
    EXPECT_EQ(int(probe->m_parts), ProbeControl::PartA | ProbeControl::PartC);
    // fixSize shows in the size limits, not in a field of its own, so the test reads the limit it
    // sets.
    EXPECT_EQ(probe->maximumSize(), QSizeF(350, 194));
    EXPECT_EQ(probe->dragFlag(), UIControl::NotDrag);
    // Names that are no property become harmless dynamic properties.
    EXPECT_EQ(probe->property("styleId").toString(), QStringLiteral("3"));
    EXPECT_EQ(probe->property("itemSpcing").toString(), QStringLiteral("9"));

    auto* bad = target.findChild<ProbeControl*>(QStringLiteral("badValues"));
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->m_tint.isValid());                // an invalid colour is not written
    // Keys are case-sensitive: "on" does not match On. The field does not keep its default Auto
    // either.
    EXPECT_EQ(int(bad->m_mode), -1);                    // an unknown key writes -1
    // One unknown part spoils the whole set; PartA is not kept from "PartA|Nope".
    EXPECT_EQ(int(bad->m_parts), -1);
    // A single number gives the invalid size, which unsets the limits.
    EXPECT_EQ(bad->minimumSize(), QSizeF(0, 0));
}

TEST(XmlUIBuilder, LayoutComesFirstWhateverTheDocumentOrder)
{
    FixtureDir dir;
    // In "late" the layout attribute stands last, after the margins and spacing that depend on it.
    // Applied in document order those two would find no layout and be lost, as the margins of
    // "noLayout" are.
    const QString file = dir.write("order.xml", ui(R"(
        <UIControl objectName="late" margins="2,30,2,20" spacing="4" layout="VBox"/>
        <UIControl objectName="gone" layout="VBox" margins="1,1,1,1"><UIControl/></UIControl>
        <UIControl objectName="wrongCase" layout="vBox" margins="1,1,1,1"/>
        <UIControl objectName="noLayout" margins="5,5,5,5" backgroundColor="1,2"/>)"));
    UIControl target;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
    auto* late = target.findChild<UIControl*>(QStringLiteral("late"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->layoutType(), UIControl::VBox);
    // The four numbers are left, top, right and bottom, in the order of the QMargins constructor.
    EXPECT_EQ(late->margins(), QMargins(2, 30, 2, 20));
    EXPECT_EQ(late->spacing(), 4);
    auto* wrongCase = target.findChild<UIControl*>(QStringLiteral("wrongCase"));
    // The layout key is case-sensitive as well. With "vBox" no layout is made, and the margins
    // that follow have nothing to act on.
    EXPECT_EQ(wrongCase->layoutType(), UIControl::None);
    EXPECT_EQ(wrongCase->layout(), nullptr);
    auto* noLayout = target.findChild<UIControl*>(QStringLiteral("noLayout"));
    EXPECT_EQ(noLayout->margins(), QMargins());
    EXPECT_FALSE(noLayout->autoFillBackground());  // "1,2" is no colour: nothing written
    auto* gone = target.findChild<UIControl*>(QStringLiteral("gone"));
    // The child has no attributes at all, so being nested is enough to enter the parent's layout.
    EXPECT_EQ(gone->layout()->count(), 1);
}

TEST(XmlUIBuilder, ChildrenLandInTheParentsLayoutBeforeTheirAttributes)
{
    FixtureDir dir;
    // itemSpacing and alignment of "a" describe its place in the row's layout. They can take
    // effect only when "a" is already an item of that layout, so it must be added before its
    // attributes are applied.
    const QString file = dir.write("row.xml", ui(R"(
        <UIControl objectName="row" layout="HBox" fixSize="200,30">
            <UIControl objectName="a" fixSize="30,10" itemSpacing="6" alignment="AlignLeft|AlignBottom"/>
            <UIControl objectName="b" fixSize="40,10"/>
        </UIControl>)"));
    UIControl target;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
    auto* row = target.findChild<UIControl*>(QStringLiteral("row"));
    auto* a = target.findChild<UIControl*>(QStringLiteral("a"));
    auto* b = target.findChild<UIControl*>(QStringLiteral("b"));
    ASSERT_TRUE(row && a && b);
    EXPECT_EQ(a->parent(), row);
    // QGraphicsLayout is no QObject, so qobject_cast is not possible. The cast relies on HBox
    // being made as a linear layout.
    auto* linear = static_cast<QGraphicsLinearLayout*>(row->layout());
    ASSERT_EQ(linear->count(), 2);
    // Index 0 is the gap after the first item, the one between "a" and "b".
    EXPECT_EQ(linear->itemSpacing(0), 6);
    EXPECT_EQ(linear->alignment(a), Qt::AlignLeft | Qt::AlignBottom);
    // The row is in no scene that would trigger a layout pass, so the size is set and the layout
    // activated by hand before positions are read.
    row->resize(200, 30);
    linear->activate();
    EXPECT_EQ(a->geometry().left(), 0);
    // Width of "a" plus its spacing: 30 + 6 = 36.
    EXPECT_EQ(b->geometry().left(), 36);
}

TEST(XmlUIBuilder, UnknownControlClassIsSkippedWithItsSubtree)
{
    FixtureDir dir;
    const QString file = dir.write("skip.xml", ui(R"(
        <UIControl objectName="before"/>
        <NoSuchControl objectName="unknown"><UIControl objectName="inside"/></NoSuchControl>
        <UIControl objectName="after"/>)"));
    UIControl target;
    // Has to exist before the build, since the message it looks for is written during it.
    QtMessageCapture messages;
    // An unknown class does not make the build fail: the result is still true, and the message is
    // the sign that something was left out.
    ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
    EXPECT_NE(target.findChild<UIControl*>(QStringLiteral("before")), nullptr);
    EXPECT_NE(target.findChild<UIControl*>(QStringLiteral("after")), nullptr);
    EXPECT_EQ(target.findChild<UIControl*>(QStringLiteral("inside")), nullptr);
    // Two direct children, "before" and "after". This also rules out that "inside" was moved up to
    // the target under some other name.
    EXPECT_EQ(target.childItems().size(), 2);
    EXPECT_TRUE(messages.contains(QStringLiteral("NoSuchControl")));
}

TEST(XmlUIBuilder, UnusableFilesBuildNothingAndSayWhy)
{
    FixtureDir dir;
    struct Case {
        const char* name;
        QByteArray content;  // empty: no file at all
        const char* logged;
    };
    // The 300 nested elements are all closed again, so the document is well-formed and the depth
    // is the sole reason to refuse it.
    QByteArray deep = "<ui>";
    for (int i = 0; i < 300; ++i)
        deep += "<UIControl>";
    for (int i = 0; i < 300; ++i)
        deep += "</UIControl>";
    deep += "</ui>";
    const Case cases[] = {
        {"upper.xml", "<UI><UIControl objectName=\"x\"/></UI>", "not <ui>"},
        {"layout.xml", "<layout><UIControl objectName=\"x\"/></layout>", "not <ui>"},
        {"broken.xml", "<ui><UIControl objectName=\"x\"><UIControl></ui>", "not well-formed"},
        {"garbage.xml", "\x01\x02 not xml at all", "not well-formed"},
        {"empty.xml", "", "not well-formed"},
        {"deep.xml", deep, "nests deeper"},
        {"missing.xml", QByteArray(), "cannot be opened"},
    };
    for (const Case& c : cases) {
        // Only a null QByteArray skips the write and leaves a path with no file behind it. An
        // array of length zero is not null and still gets a file.
        const QString file = c.content.isNull() ? dir.path(c.name) : dir.write(c.name, c.content);
        UIControl target;
        QtMessageCapture messages;
        EXPECT_FALSE(XmlUIBuilder::createFromFile(file, &target)) << c.name;
        // "broken.xml" starts with a usable control before its error, and even that one must not
        // reach the target.
        EXPECT_TRUE(target.childItems().isEmpty()) << c.name;  // no partial tree
        EXPECT_TRUE(messages.contains(QString::fromLatin1(c.logged))) << c.name << ": " << messages.messages().join(QLatin1Char('|')).toStdString();
        // The window overload reports failure with a null pointer instead of false. The cast
        // selects that overload, as a bare nullptr would fit both.
        EXPECT_EQ(XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr)), nullptr) << c.name;
    }
}

TEST(XmlUIBuilder, NestedFileFollowsTheInlineChildrenThenUiSetupRuns)
{
    FixtureDir dir;
    dir.write("inner.xml", ui(R"(<UIControl objectName="fromFile"/>)"));
    // The raw string is interrupted to insert the path of the inner file, which is known only at
    // run time.
    const QString outer = dir.write("outer.xml", ui(QByteArray(R"(
        <ProbeControl objectName="holder" xmlPath=")") + dir.path("inner.xml").toUtf8() + R"(">
            <ProbeControl objectName="inline"/>
        </ProbeControl>)"));
    // Drops entries left by ProbeControls of earlier tests, because the whole list is compared at
    // the end.
    setupLog().clear();
    UIControl target;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(outer, &target));
    auto* holder = target.findChild<ProbeControl*>(QStringLiteral("holder"));
    ASSERT_NE(holder, nullptr);
    // childItems() follows the stacking order, which for siblings of equal z value is the order of
    // insertion. The indexes below therefore show which child came first.
    const QList<QGraphicsItem*> children = holder->childItems();
    ASSERT_EQ(children.size(), 2);
    // QGraphicsItem is no QObject, so qobject_cast cannot start from it. The static cast holds
    // because both children are built as UIControls.
    EXPECT_EQ(static_cast<UIControl*>(children[0])->objectName(), QStringLiteral("inline"));
    EXPECT_EQ(static_cast<UIControl*>(children[1])->objectName(), QStringLiteral("fromFile"));
    // Children set up first; the holder's ui_setup sees the nested file's controls.
    EXPECT_EQ(setupLog(), QStringList({QStringLiteral("inline:0"), QStringLiteral("holder:2")}));
}

TEST(XmlUIBuilder, FileThatIncludesItselfIsRefused)
{
    FixtureDir dir;
    // The path is needed before the file exists, because the file's content has to name it.
    const QString self = dir.path("self.xml");
    dir.write("self.xml", ui(QByteArray(R"(<UIControl objectName="again" xmlPath=")") + self.toUtf8() + R"("/>)"));
    const QString a = dir.path("a.xml");
    const QString b = dir.path("b.xml");
    // A cycle over two files: a.xml includes b.xml, which includes a.xml. Comparing a file with
    // its direct includer alone would not detect it.
    dir.write("a.xml", ui(QByteArray(R"(<UIControl objectName="inA" xmlPath=")") + b.toUtf8() + R"("/>)"));
    dir.write("b.xml", ui(QByteArray(R"(<UIControl objectName="inB" xmlPath=")") + a.toUtf8() + R"("/>)"));

    QtMessageCapture messages;
    UIControl target;
    // Refusing the inner reference does not fail the outer build; the control that carries it is
    // kept.
    ASSERT_TRUE(XmlUIBuilder::createFromFile(self, &target));
    // Built once; the inner reference is refused, not followed for ever.
    EXPECT_EQ(target.findChildren<UIControl*>(QStringLiteral("again")).size(), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("includes itself")));

    UIControl other;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(a, &other));
    // The chain builds inA from a.xml, then inB from b.xml, and stops where b.xml names a.xml
    // again. One of each is left.
    EXPECT_EQ(other.findChildren<UIControl*>(QStringLiteral("inA")).size(), 1);
    EXPECT_EQ(other.findChildren<UIControl*>(QStringLiteral("inB")).size(), 1);
    // The same file may be used again once its build is over.
    UIControl third;
    EXPECT_TRUE(XmlUIBuilder::createFromFile(self, &third));
}

TEST(XmlUIBuilder, TextAttributesGoThroughTheTranslatorInContextQObject)
{
    LayoutTranslator translator;
    // The translator applies to the whole application, so it has to be taken out again before
    // other tests build their texts.
    QCoreApplication::installTranslator(&translator);
    FixtureDir dir;
    // The object name is the same "ok" as the texts. If it were translated too, the lookup by name
    // below would find nothing.
    const QString file = dir.write("texts.xml", ui(R"(<ProbeControl objectName="ok" text="ok" toolTip="ok"/>)"));
    UIControl target;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
    // The texts were translated while the file was built and stored as plain strings, so they stay
    // translated after the removal.
    QCoreApplication::removeTranslator(&translator);
    auto* probe = target.findChild<ProbeControl*>(QStringLiteral("ok"));
    ASSERT_NE(probe, nullptr);  // objectName is not translated
    EXPECT_EQ(probe->m_text, QStringLiteral("好"));
    EXPECT_EQ(probe->toolTip(), QStringLiteral("好"));
    // The decision hangs on the attribute name: the same text comes back unchanged when it belongs
    // to objectName.
    EXPECT_EQ(PropertyTranslationHelper::translationText(QStringLiteral("objectName"), QStringLiteral("ok")),
              QStringLiteral("ok"));
}

TEST(XmlUIBuilder, WindowFileBuildsIntoTheContentRoot)
{
    FixtureDir dir;
    const QString file = dir.write("window.xml", ui(R"(
        <ProbeWindow defaultSize="320,200" windowTitle="Room" roundCorner="false" noSuchThing="1">
            <UIControl objectName="top" fixHeight="40"/>
            <UIControl objectName="body"/>
        </ProbeWindow>
        <UIControl objectName="ignored"/>)"));
    // With no parent the caller owns the window. The QPointer turns null if the window is
    // destroyed by other means, which makes the delete at the end harmless in that case.
    QPointer<UIBaseWindow> window = XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr));
    ASSERT_NE(window, nullptr);
    // The cast succeeds only if the creator registered for the element name was used, not a plain
    // UIBaseWindow.
    auto* probe = qobject_cast<ProbeWindow*>(window);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->size(), QSize(320, 200));
    EXPECT_EQ(probe->windowTitle(), QStringLiteral("Room"));
    EXPECT_FALSE(probe->roundCorner());
    EXPECT_EQ(probe->setupRuns, 1);
    // "top" and "body" were already in the root container when ui_setup ran, so a window may look
    // up its controls there.
    EXPECT_EQ(probe->childrenAtSetup, 2);
    auto* top = probe->findChild<UIControl*>(QStringLiteral("top"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parentItem(), probe->rootContainter());
    // The document names no layout for the window, so the root container brings its own, and both
    // controls entered it.
    EXPECT_EQ(probe->rootContainter()->layout()->count(), 2);
    // Only the first element below <ui> is built as the window; a control beside it is left out,
    // not added to the content.
    EXPECT_EQ(probe->findChild<UIControl*>(QStringLiteral("ignored")), nullptr);
    delete window;
}

TEST(XmlUIBuilder, WindowWithAParentBecomesAToolWindow)
{
    FixtureDir dir;
    const QString file = dir.write("child.xml", ui(R"(<UIBaseWindow/>)"));
    // Owns the window built below as a child widget and destroys it at the end of the test, so no
    // delete is needed.
    UIBaseWindow owner;
    UIBaseWindow* window = XmlUIBuilder::createFromFile(file, &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

TEST(XmlUIBuilder, UnknownWindowClassCreatesNothing)
{
    FixtureDir dir;
    const QString file = dir.write("nowindow.xml", ui(R"(<NoSuchWindow><UIControl/><UIControl/></NoSuchWindow>)"));
    // Well-formed but without any element to build, which must give null just like an unknown
    // class.
    const QString empty = dir.write("emptywindow.xml", ui(""));
    const int before = nextNameNumber();
    QtMessageCapture messages;
    EXPECT_EQ(XmlUIBuilder::createFromFile(file, static_cast<UIBaseWindow*>(nullptr)), nullptr);
    EXPECT_EQ(XmlUIBuilder::createFromFile(empty, static_cast<UIBaseWindow*>(nullptr)), nullptr);
    // The second probe takes the number right after the first. Had the two nested UIControls been
    // made and numbered, the difference would be 3.
    EXPECT_EQ(nextNameNumber(), before + 1);  // no control was made in between
    EXPECT_TRUE(messages.contains(QStringLiteral("NoSuchWindow")));
}

TEST(ClassRegistry, ClassesOfALoadedLibraryAreCreatableAndTheFirstRegistrationWins)
{
    ASSERT_NE(controlCreatorMap().count(L"UIControl"), 0u);
    // at() throws for a missing key, so the count is asserted first. The pointer is kept to detect
    // a replacement later on.
    const UIControlCreator original = controlCreatorMap().at(L"UIControl");
    EXPECT_EQ(controlCreatorMap().count(L"PluginControl"), 0u);

    const std::string library = testsupport::testBinDir() + "/libviewkit_test_plugincontrols.so";
    // RTLD_NOW resolves all symbols at once, so a missing one fails here and not in the middle of
    // a build. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
    // later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Nothing was called in the library: its static objects registered the class while dlopen ran.
    EXPECT_EQ(controlCreatorMap().count(L"PluginControl"), 1u);
    EXPECT_EQ(controlCreatorMap().at(L"UIControl"), original);
    // A name already taken gives false and leaves the map as it was, even though the creator
    // offered is a valid one.
    EXPECT_FALSE(registerCreator(L"UIControl", &ProbeControl::creatorOfProbeControl));
    EXPECT_EQ(controlCreatorMap().at(L"UIControl"), original);
    // Names are exact: no case folding.
    EXPECT_EQ(controlCreatorMap().count(L"uicontrol"), 0u);

    FixtureDir dir;
    const QString file = dir.write("plugin.xml", ui(R"(
        <PluginControl objectName="fromPlugin" caption="live"/>
        <UIControl objectName="plain"/>)"));
    {
        UIControl target;
        ASSERT_TRUE(XmlUIBuilder::createFromFile(file, &target));
        UIControl* made = target.findChild<UIControl*>(QStringLiteral("fromPlugin"));
        ASSERT_NE(made, nullptr);
        // The class is not declared here, so it is identified by its meta-object name and its
        // caption is read by property name.
        EXPECT_STREQ(made->metaObject()->className(), "PluginControl");
        EXPECT_EQ(made->property("caption").toString(), QStringLiteral("live"));
        EXPECT_STREQ(target.findChild<UIControl*>(QStringLiteral("plain"))->metaObject()->className(), "UIControl");
    }
    // The library stays loaded: entries are never removed, and the process
    // keeps every library whose classes it may build.
    for (const wchar_t* name : {L"UIControl", L"UIFrameControl", L"UIImageControl", L"UIWebImageControl"})
        EXPECT_EQ(controlCreatorMap().count(name), 1u) << QString::fromWCharArray(name).toStdString();
    EXPECT_EQ(windowCreatorMap().count(L"UIBaseWindow"), 1u);
}

// A registration held by its owner goes with it, and only its own: a name
// another registered first stays theirs, also after the owner has gone.
TEST(ClassRegistry, ScopedRegistrationsGoWithTheirOwnerAndLeaveOthersAlone)
{
    const UIControlCreator uiControl = controlCreatorMap().at(L"UIControl");
    {
        const ScopedTypeElement<UIControlCreator> scoped(L"ScopedProbe", &ProbeControl::creatorOfProbeControl);
        // This registration is refused, since the name is taken. The object exists all the same,
        // and its destruction must not remove the entry it never owned.
        const ScopedTypeElement<UIControlCreator> taken(L"UIControl", &ProbeControl::creatorOfProbeControl);
        EXPECT_EQ(controlCreatorMap().at(L"ScopedProbe"), &ProbeControl::creatorOfProbeControl);
        EXPECT_EQ(controlCreatorMap().at(L"UIControl"), uiControl);
    }
    EXPECT_EQ(controlCreatorMap().count(L"ScopedProbe"), 0u);
    EXPECT_EQ(controlCreatorMap().at(L"UIControl"), uiControl);
    // Both name and creator have to match for a removal. The name is present here but belongs to
    // another creator, so the call returns false.
    EXPECT_FALSE(unregisterCreator(L"UIControl", &ProbeControl::creatorOfProbeControl));
}

#include "xmluibuilder_test.moc"
