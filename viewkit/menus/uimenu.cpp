/*
 * Builds, places and closes pop-up menus on top of QMenu. createFromFile reads a layout document,
 * fillMenu turns its elements recursively into actions and submenus, and connectByName then ties
 * those actions to the receiver's methods, so it has to run last. The placed popup overloads only
 * record an anchor and an alignment before calling QMenu::popup; showEvent reads them back, moves
 * the menu and fits it to a screen. Hiding leads to close(), which deletes the menus made by
 * createPopupMenu.
 */
#include "uimenu.h"

#include "layoutdocument.h"
#include "propertytranslationhelper.h"
#include "uicustommenustyle.h"
#include "viewkitlog.h"
#include "viewkittuning.h"
#include "windowsystem.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>

class UIMenuPrivate {
public:
    // Set by the placed pop-ups, read when the menu is shown.
    QRect anchor;
    Qt::Alignment alignment;
    QRectF hotArea;
};

namespace {

// A submenu sits this much higher than its item, so their tops line up.
constexpr int kSubMenuLiftPx = 5;

const QString kActionGroup = QStringLiteral("ActionGroup");
const QString kAction = QStringLiteral("Action");
const QString kSeparator = QStringLiteral("Separator");
const QString kIcon = QStringLiteral("icon");

QString attributeOf(const LayoutElement& element, const QString& name)
{
    for (const auto& attribute : element.attributes) {
        if (attribute.first == name)
            return attribute.second;
    }
    return QString();
}

QAction* actionFrom(const LayoutElement& element, UIMenu* menu)
{
    // The menu owns the action, so it goes with the menu, and findChildren in connectByName and
    // findChild in connectActionSingal can reach it.
    auto* action = new QAction(menu);
    action->setSeparator(element.tag == kSeparator);
    for (const auto& attribute : element.attributes) {
        const QString value = PropertyTranslationHelper::translationText(attribute.first, attribute.second);
        if (attribute.first == kIcon) {
            action->setIcon(QIcon(value));
            continue;
        }
        // Typed properties convert the text; other names stay dynamic.
        const QByteArray name = attribute.first.toUtf8();
        // An objectName attribute lands here too, and that name is what connectByName and
        // actionByName later compare.
        action->setProperty(name.constData(), value);
    }
    return action;
}

void fillMenu(UIMenu* menu, const LayoutElement& group)
{
    for (const LayoutElement& child : group.children) {
        if (child.tag == kActionGroup) {
            // Parented to the enclosing menu, which then deletes it; the parent is also what makes
            // showEvent apply the submenu lift.
            auto* submenu = new UIMenu(menu);
            const QString name = attributeOf(child, QStringLiteral("objectName"));
            // Translated like every item text, so a translated menu has no
            // untranslated submenu titles.
            submenu->setTitle(PropertyTranslationHelper::translationText(QStringLiteral("text"),
                                                                         attributeOf(child, QStringLiteral("text"))));
            submenu->setObjectName(name);
            // Searches by name compare actions, not menus. Naming the submenu's own action lets
            // actionByName find it and removeAction take out the whole submenu.
            submenu->menuAction()->setObjectName(name);
            const QString icon = attributeOf(child, kIcon);
            if (!icon.isEmpty())
                submenu->setIcon(QIcon(icon));
            fillMenu(submenu, child);
            menu->addMenu(submenu);
        } else if (child.tag == kAction || child.tag == kSeparator) {
            menu->addAction(actionFrom(child, menu));
        }
    }
}

// Every on_<name>_triggered(bool) method of the receiver's class gets the
// triggered(bool) signal of the actions called <name>.
void connectByName(UIMenu* menu, QObject* receiver, Qt::ConnectionType type)
{
    // The search is recursive, so actions in submenus are included, as are the named menu actions
    // of the submenus themselves.
    const QList<QAction*> actions = menu->findChildren<QAction*>();
    const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
    const QMetaObject* meta = receiver->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // on_open_triggered(bool) splits into on, open and triggered(bool) and matches the action
        // named open. on_save_as_triggered(bool) gives four parts and is skipped, and so is
        // on_open_triggered() without the bool, whose last part differs.
        const QStringList parts = QString::fromLatin1(method.methodSignature()).split(QLatin1Char('_'));
        if (parts.size() != 3 || parts[0] != QLatin1String("on") || parts[2] != QLatin1String("triggered(bool)"))
            continue;
        for (QAction* action : actions) {
            if (action->objectName() == parts[1])
                QObject::connect(action, triggered, receiver, method, type);
        }
    }
}

QAction* findDepthFirst(const QWidget* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name)
            return action;
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = findDepthFirst(submenu, name))
                return found;
        }
    }
    return nullptr;
}

void removeByName(QWidget* menu, const QString& name)
{
    // actions() returns a list of its own, so removing from the menu does not disturb the loop. A
    // removed action is only detached, not deleted: it remains a child of its parent. A submenu
    // whose item matches goes as a whole and is not searched.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name)
            menu->removeAction(action);
        else if (QMenu* submenu = action->menu())
            removeByName(submenu, name);
    }
}

} // namespace

UIMenu::UIMenu(QWidget* parent)
    : QMenu(parent)
    , m_d(new UIMenuPrivate)
{
    connect(this, &QMenu::aboutToHide, this, &UIMenu::on_aboutToHide);
    setStyle(UICustomMenuStyle::instance());
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Without a compositor a translucent X11 window paints black.
    setAttribute(Qt::WA_TranslucentBackground, windowsystem::hasCompositor());
    setWindowTitle(QString());
    setContentsMargins(0, 3, 0, 3);
    windowsystem::removeDropShadow(this);
}

UIMenu::~UIMenu() = default;

UIMenu* UIMenu::createPopupMenu()
{
    auto* menu = new UIMenu;
    // Nobody has to delete the menu, but a pointer kept by the caller dangles once it has closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

UIMenu* UIMenu::createFromFile(const QString& path, QObject* receiver, Qt::ConnectionType type)
{
    LayoutDocument document;
    if (!document.load(path))
        return nullptr;
    if (document.root().tag != QLatin1String("ui") || document.root().children.empty()) {
        qCWarning(lcViewkit, "menu file %s has no <ui> root with an item group; no menu", qUtf8Printable(path));
        return nullptr;
    }
    UIMenu* menu = createPopupMenu();
    const LayoutElement& group = document.root().children.front();
    // Only the first child of the root is read. If it is some other element, the caller gets an
    // empty menu, not null.
    if (group.tag == kActionGroup)
        fillMenu(menu, group);
    if (receiver)
        connectByName(menu, receiver, type);
    return menu;
}

void UIMenu::popup(QAction* at)
{
    QMenu::popup(QCursor::pos(), at);
}

void UIMenu::popup(const QRect& anchor, Qt::Alignment align, QAction* at)
{
    // Recorded first, because QMenu::popup shows the menu before it returns and showEvent reads
    // both values. With AlignTop or AlignBottom the point passed on is just a starting position
    // that showEvent replaces.
    m_d->anchor = anchor;
    m_d->alignment = align;
    QMenu::popup(anchor.topLeft(), at);
}

void UIMenu::popup(const QRect& anchor, AlignCorner corner, QAction* at)
{
    QPoint p;
    Qt::Alignment align = Qt::AlignBottom;
    switch (corner) {
    case AutoCorner: {
        // With a desktop of 1920 by 1080, an anchor from (1800, 980) to (1850, 1000) and a menu of
        // 150 by 200, 80 px remain below and 70 px to the right. The menu therefore turns up and
        // left: p is (1650, 980), and showEvent puts its top at 780.
        const QSize s = sizeHint();
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect desktop = primary ? primary->virtualGeometry() : QRect();
        // Room below and to the right, measured to the desktop's far edges.
        if (desktop.y() + desktop.height() - anchor.bottom() < s.height()) {
            p.setY(anchor.top());
            align = Qt::AlignTop;
        } else {
            p.setY(anchor.bottom());
        }
        p.setX(desktop.x() + desktop.width() - anchor.right() < s.width() ? anchor.left() - s.width()
                                                                            : anchor.right());
        break;
    }
    case TopLeftCorner:
        p = anchor.topLeft();
        align = Qt::AlignTop;
        break;
    case TopRightCorner:
        p = anchor.topRight();
        align = Qt::AlignTop;
        break;
    case BottomLeftCorner:
        p = anchor.bottomLeft();
        break;
    case BottomRightCorner:
        p = anchor.bottomRight();
        break;
    }
    // The corner is already worked out, so a one-pixel anchor at p is enough: its top and bottom,
    // like its left and right, are the same there.
    m_d->anchor = QRect(p, QSize(1, 1));
    m_d->alignment = align;
    QMenu::popup(p, at);
}

void UIMenu::setHotAreaRect(const QRectF& area)
{
    m_d->hotArea = area;
}

QAction* UIMenu::actionByName(const QString& name) const
{
    return findDepthFirst(this, name);
}

void UIMenu::removeAction(const QString& name)
{
    removeByName(this, name);
}

bool UIMenu::connectActionSingal(const QString& name, QObject* receiver, const char* slot)
{
    QAction* action = findChild<QAction*>(name);
    // Goes through child objects, not through menu items as actionByName does, so an action taken
    // out with removeAction can still be found here.
    if (!action || !receiver || !slot)
        return false;
    return bool(connect(action, SIGNAL(triggered(bool)), receiver, slot));
}

void UIMenu::on_aboutToHide()
{
    // Hiding alone does not trigger WA_DeleteOnClose; the menu has to be closed for that.
    close();
}

bool UIMenu::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && m_d->hotArea.contains(static_cast<QMouseEvent*>(event)->globalPosition())) {
        // The press that would reopen the menu (its own button) ends here.
        setAttribute(Qt::WA_NoMouseReplay);
        close();
        return true;
    }
    return QMenu::event(event);
}

void UIMenu::showEvent(QShowEvent* event)
{
    QRect g = geometry();
    const UIMenuPrivate* d = m_d.get();
    if (d->alignment & (Qt::AlignTop | Qt::AlignBottom)) {
        if (d->alignment & Qt::AlignTop)
            g.moveTop(d->anchor.top() - g.height());
        else
            g.moveTop(d->anchor.bottom());
        g.moveLeft(d->alignment & Qt::AlignRight ? d->anchor.right() - g.width() : d->anchor.left());
    }

    // On the screen that holds the top-left corner; where the screen is
    // smaller than the menu the last move wins.
    const QScreen* screen = QGuiApplication::screenAt(g.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Right and bottom come first, left and top last, so an oversized menu keeps its top-left
        // corner in view. On a screen from 0 to 1919 a menu 2000 wide first moves to left -80,
        // then back to 0.
        if (g.right() > area.right())
            g.moveRight(area.right());
        if (g.bottom() > area.bottom())
            g.moveBottom(area.bottom());
        if (g.left() < area.left())
            g.moveLeft(area.left());
        if (g.top() < area.top())
            g.moveTop(area.top());
    }
    if (parentWidget())
        g.translate(0, -kSubMenuLiftPx);
    setGeometry(g);

    if (!windowsystem::menuAnimationEnabled()) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(viewkit::tuning::menuFadeInMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InExpo);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QMenu::showEvent(event);
}
