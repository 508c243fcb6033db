#include "previewwindow.h"

#include "companionresources.h"

#include "layoutwindow.h"

#include "castkitproxy.h"
#include "sdk.h"

#include "datacenter.h"

#include <QCloseEvent>

namespace {

const QString kLayout = QStringLiteral(":/layout/previewwindow.xml");

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
}

PreviewWindow::~PreviewWindow() = default;

UIBaseWindow* PreviewWindow::creatorOfPreviewWindow(UIBaseWindow* parent)
{
    return new PreviewWindow(parent);
}

PreviewWindow* PreviewWindow::create()
{
    companions::registerCompanionClasses();
    return chat::buildLayoutWindow<PreviewWindow>(kLayout, nullptr);
}

void PreviewWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    m_previewContentControl = findChild<UIControl*>(QStringLiteral("previewContentControl"));
    if (m_previewContentControl)
        m_previewContentControl->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void PreviewWindow::init()
{
    Sdk* sdk = Sdk::instance();
    if (!sdk)
        return;
    sdk->dataCenter()->setWindowShowStatus(Data::PreviewWindow, true);
    if (m_previewContentControl) {
        sdk->castkitProxy()->showPreview(m_previewContentControl);
        m_previewShown = true;
    }
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    Sdk* sdk = Sdk::instance();
    // The facade must not draw into the control once the window is gone.
    if (m_previewShown && sdk) {
        sdk->castkitProxy()->hidePreview();
        m_previewShown = false;
    }
    BaseThemeWindow::closeEvent(event);
    if (sdk)
        sdk->dataCenter()->setWindowShowStatus(Data::PreviewWindow, false);
}
