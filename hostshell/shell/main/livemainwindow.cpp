/*
 * Builds the anchor's main window from a layout resource and connects its three parts to the
 * session. create() loads the layout, ui_setup() adds the title logo and looks up the three child
 * widgets, and initWidgets() then passes each the objects it works with. It has to follow
 * ui_setup(), which fills the pointers it tests. Closing goes through closeEvent(), which hides
 * the window until setAllowClose(true) was called.
 */
#include "livemainwindow.h"

#include "anchorinfowidget.h"
#include "bottomwidget.h"
#include "liveoperationwidget.h"

#include "uichildlookup.h"
#include "uiimagecontrol.h"
#include "xmluibuilder.h"

#include <QCloseEvent>

namespace {

const QString kLayout = QStringLiteral(":/layout/livemainwindow.xml");
const QString kTitleLogo = QStringLiteral(":/theme/mainwindow_title_logo.png");
const QRectF kTitleLogoGeometry(8, 6, 100, 28);

} // namespace

LiveMainWindow::LiveMainWindow(QWidget* parent) : UIWindow(parent) {}

LiveMainWindow::~LiveMainWindow() = default;

UIBaseWindow* LiveMainWindow::creatorOfLiveMainWindow(UIBaseWindow* parent)
{
    return new LiveMainWindow(parent);
}

LiveMainWindow* LiveMainWindow::create()
{
    UIBaseWindow* window = XmlUIBuilder::createFromFile(kLayout, static_cast<UIBaseWindow*>(nullptr));
    auto* mainWindow = qobject_cast<LiveMainWindow*>(window);
    // A layout whose root is another window type fails the cast, so that window is deleted here
    // and the caller gets null. Deleting null does nothing.
    if (!mainWindow)
        delete window;
    return mainWindow;
}

void LiveMainWindow::ui_setup()
{
    UIWindow::ui_setup();
    // The logo stands where the title would: over the title bar's left part.
    auto* logo = new UIImageControl(realRootContainter());
    logo->setParent(realRootContainter());
    logo->setObjectName(QStringLiteral("titleLogoControl"));
    logo->setImagePath(kTitleLogo);
    logo->setGeometry(kTitleLogoGeometry);
    // Graphics items start at z value 0, so 1 keeps the logo above siblings that keep the default.
    logo->setZValue(1);
    m_anchorInfo = findRequiredChild<AnchorInfoWidget>(this, QStringLiteral("anchorInfoWidget"));
    m_liveOperation = findRequiredChild<LiveOperationWidget>(this, QStringLiteral("liveOperationWidget"));
    m_bottom = findRequiredChild<BottomWidget>(this, QStringLiteral("bottomWidget"));
}

void LiveMainWindow::initWidgets(DataCenter* dataCenter, ServerCommu* serverCommu, LiveLogic* liveLogic,
                                 CastkitProxy* castkitProxy)
{
    // Without one of them (its lookup said which) none is wired.
    if (!m_anchorInfo || !m_liveOperation || !m_bottom)
        return;
    m_anchorInfo->init(dataCenter, serverCommu);
    m_liveOperation->init(dataCenter, liveLogic, castkitProxy);
    m_bottom->init(dataCenter);
}

void LiveMainWindow::setAllowClose(bool allow)
{
    m_allowClose = allow;
}

void LiveMainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_allowClose) {
        // Ignoring the event makes close() fail, so the window object and its wired widgets
        // survive and can be shown again.
        event->ignore();
        hide();
        return;
    }
    UIWindow::closeEvent(event);
}
