#include "livemainwindow.h"

#include "anchorinfowidget.h"
#include "bottomwidget.h"
#include "liveoperationwidget.h"

#include "logger.h"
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
    logo->setZValue(1);
}

void LiveMainWindow::initWidgets(Sdk& sdk)
{
    auto* anchorInfo = findChild<AnchorInfoWidget*>(QStringLiteral("anchorInfoWidget"));
    auto* liveOperation = findChild<LiveOperationWidget*>(QStringLiteral("liveOperationWidget"));
    auto* bottom = findChild<BottomWidget*>(QStringLiteral("bottomWidget"));
    if (!anchorInfo || !liveOperation || !bottom) {
        logError("LiveMainWindow::initWidgets the layout lacks a widget");
        return;
    }
    anchorInfo->init(sdk);
    liveOperation->init(sdk);
    bottom->init(sdk);
}

void LiveMainWindow::setAllowClose(bool allow)
{
    m_allowClose = allow;
}

void LiveMainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_allowClose) {
        event->ignore();
        hide();
        return;
    }
    UIWindow::closeEvent(event);
}
