/*
 * Implements the base control on top of QGraphicsWidget, with its state in a private record that
 * subclasses can extend. The stored layout type decides whether inserting, removing and spacing
 * have an effect: they ask the record for a linear layout and do nothing without one. Item spacing
 * and alignment look the other way, at the parent control's layout, so the control needs its
 * object parent and its place there first. The setup step builds the nested layout file and then
 * calls the ui_setup hook.
 */
#include "uicontrol.h"

#include "uicontrol_p.h"
#include "xmluibuilder.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPalette>

namespace {
// Process-wide and never reset, so names stay unique across libraries.
int s_defaultNameCounter = 0;
} // namespace

TypeElement<UIControlCreator> UIControl::s_creatorUIControl(L"UIControl", &UIControl::creatorOfUIControl);

UIControlPrivate::~UIControlPrivate() = default;

QGraphicsLinearLayout* UIControlPrivate::linearLayout() const
{
    if (layoutType != UIControl::VBox && layoutType != UIControl::HBox)
        return nullptr;
    // A subclass may install a layout of another kind under the same type, or
    // keep its layout in a child (a scroll control's content): ask the virtual.
    return dynamic_cast<QGraphicsLinearLayout*>(q->layout());
}

UIControl::UIControl(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_d(new UIControlPrivate)
{
    m_d->q = this;
    setObjectName(QStringLiteral("DefaultWidgetName_%1").arg(++s_defaultNameCounter));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::DefaultType);
}

// Takes ownership of the record the subclass allocated. It sets neither the default object name
// nor the expanding size policy of the public constructor.
UIControl::UIControl(UIControlPrivate& d, QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_d(&d)
{
    m_d->q = this;
}

// Defined here because unique_ptr can delete the private record only where its type is complete.
UIControl::~UIControl() = default;

UIControl* UIControl::creatorOfUIControl(UIControl* parent)
{
    return new UIControl(parent);
}

// A width of 10.6 reads as 11, a height of 10.6 as 10.
int UIControl::width() const
{
    return qRound(size().width());
}

int UIControl::height() const
{
    return int(size().height());
}

void UIControl::setWidth(int width)
{
    resize(width, size().height());
}

void UIControl::setHeight(int height)
{
    resize(size().width(), height);
}

// With maximum, minimum and preferred size all equal, a layout has no room to stretch or shrink
// the control.
void UIControl::setFixSize(const QSizeF& size)
{
    setMaximumSize(size);
    setMinimumSize(size);
    setPreferredSize(size);
}

void UIControl::setFixWidth(int width)
{
    setMaximumWidth(width);
    setMinimumWidth(width);
    setPreferredWidth(width);
}

void UIControl::setFixHeight(int height)
{
    setMaximumHeight(height);
    setMinimumHeight(height);
    setPreferredHeight(height);
}

// Reads the current geometry, not the size hints that setFixSize stored.
QSizeF UIControl::fixSize() const
{
    return size();
}

int UIControl::fixWidth() const
{
    return int(size().width());
}

int UIControl::fixHeight() const
{
    return int(size().height());
}

UIControl::LayoutType UIControl::layoutType() const
{
    return m_d->layoutType;
}

// Hands the new layout to the virtual overload, so a subclass that overrides it decides where the
// layout lives.
void UIControl::setLayout(LayoutType type)
{
    // The type is stored first so the new layout starts with spacing 0.
    switch (type) {
    case VBox:
        m_d->layoutType = VBox;
        setLayout(new QGraphicsLinearLayout(Qt::Vertical));
        break;
    case HBox:
        m_d->layoutType = HBox;
        setLayout(new QGraphicsLinearLayout(Qt::Horizontal));
        break;
    default:
        // Any other value lands here too, such as the -1 that an unknown key in a layout file
        // writes.
        m_d->layoutType = None;
        setLayout(static_cast<QGraphicsLayout*>(nullptr));
        break;
    }
}

void UIControl::setLayout(QGraphicsLayout* layout)
{
    QGraphicsWidget::setLayout(layout);
    // Reads back what the widget now holds, which is null after the layout was removed.
    QGraphicsLayout* installed = QGraphicsWidget::layout();
    if (!installed)
        return;
    // Clears the margins Qt gives a new layout. Each install does this, so margins and spacing
    // have to be set after the layout.
    installed->setContentsMargins(0, 0, 0, 0);
    if (QGraphicsLinearLayout* linear = m_d->linearLayout())
        linear->setSpacing(0);
}

QGraphicsLayout* UIControl::layout() const
{
    return QGraphicsWidget::layout();
}

// An index of -1 appends. The result is 0 whether or not the item was placed, so it tells a caller
// nothing.
int UIControl::insertItem(UIControl* item, int index)
{
    if (QGraphicsLinearLayout* linear = m_d->linearLayout())
        linear->insertItem(index, item);
    return 0;
}

void UIControl::addItem(UIControl* item)
{
    insertItem(item, -1);
}

// The layout lets go of the control without deleting it.
void UIControl::removeItem(UIControl* item)
{
    if (QGraphicsLinearLayout* linear = m_d->linearLayout())
        linear->removeItem(item);
}

QMargins UIControl::margins() const
{
    const QGraphicsLayout* installed = layout();
    if (!installed)
        return QMargins();
    qreal left = 0, top = 0, right = 0, bottom = 0;
    installed->getContentsMargins(&left, &top, &right, &bottom);
    return QMargins(int(left), int(top), int(right), int(bottom));
}

void UIControl::setMargins(const QMargins& margins)
{
    if (QGraphicsLayout* installed = layout())
        installed->setContentsMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

int UIControl::spacing() const
{
    const QGraphicsLinearLayout* linear = m_d->linearLayout();
    return linear ? int(linear->spacing()) : 0;
}

void UIControl::setSpacing(int spacing)
{
    if (QGraphicsLinearLayout* linear = m_d->linearLayout())
        linear->setSpacing(spacing);
}

// Q_PROPERTY needs a reader, so this answers a constant; the real spacing is kept in the parent's
// layout.
int UIControl::itemSpacing() const
{
    return 0;
}

void UIControl::setItemSpacing(int spacing)
{
    auto* owner = qobject_cast<UIControl*>(parent());
    QGraphicsLinearLayout* linear = owner ? owner->m_d->linearLayout() : nullptr;
    if (!linear)
        return;
    // The layout keeps spacing by index, so the control has to find its own position first. With
    // the items A, B and C, a call on B finds index 1 and sets the gap between B and C.
    for (int i = 0; i < linear->count(); ++i) {
        if (linear->itemAt(i) == this) {
            linear->setItemSpacing(i, spacing);
            return;
        }
    }
}

Qt::Alignment UIControl::alignment() const
{
    return Qt::AlignCenter;
}

void UIControl::setAlignment(Qt::Alignment alignment)
{
    auto* owner = qobject_cast<UIControl*>(parent());
    if (QGraphicsLinearLayout* linear = owner ? owner->m_d->linearLayout() : nullptr)
        linear->setAlignment(this, alignment);
}

UIControl::DragFlag UIControl::dragFlag() const
{
    return m_d->dragFlag;
}

void UIControl::setDragFlag(DragFlag flag)
{
    m_d->dragFlag = flag;
}

UIControl::DragFlag UIControl::hitTestOnMe(const QPointF&) const
{
    return m_d->dragFlag;
}

QColor UIControl::backgroundColor() const
{
    return m_d->backgroundColor;
}

void UIControl::setBackgroundColor(QColor color)
{
    // The initial colour is fully transparent black. Setting that same colour first returns here,
    // so auto-fill stays off until a different colour arrives.
    if (color == m_d->backgroundColor)
        return;
    m_d->backgroundColor = color;
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Window is the palette role that auto-fill paints with.
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QString UIControl::toolTip() const
{
    return m_d->toolTip;
}

// Only stores the text: this hides QGraphicsItem::setToolTip and does not call it.
void UIControl::setToolTip(const QString& text)
{
    m_d->toolTip = text;
}

QString UIControl::xmlPath() const
{
    return m_d->xmlPath;
}

void UIControl::setXmlPath(const QString& path)
{
    m_d->xmlPath = path;
}

QGraphicsView* UIControl::graphicsView() const
{
    const QGraphicsScene* owner = scene();
    if (!owner || owner->views().isEmpty())
        return nullptr;
    return owner->views().first();
}

QPoint UIControl::mapToGlobal(const QPoint& pos) const
{
    const QGraphicsView* view = graphicsView();
    if (!view)
        return QPoint();
    // Goes from control to scene, to the first view's viewport, to the screen. A scene shown in
    // several views answers for the first one.
    return view->viewport()->mapToGlobal(view->mapFromScene(mapToScene(QPointF(pos))));
}

void UIControl::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
}

// The nested file comes first so that ui_setup can already find the controls it built. The build
// result is not looked at, so the hook runs even when the file could not be loaded.
void UIControl::do_ui_setup()
{
    if (!m_d->xmlPath.isEmpty())
        XmlUIBuilder::createFromFile(m_d->xmlPath, this);
    ui_setup();
}

void UIControl::ui_setup()
{
}
