/*
 * Lends one control of a themed window to the facade bridge for as long as the window is open.
 * ui_setup finds the control, init hands it over and closeEvent withdraws it. m_previewShown ties
 * the last two together: hidePreview is called only after a showPreview, and once for it.
 */
#include "previewwindow.h"

#include "companionresources.h"

#include "layoutwindow.h"

#include "castkitproxy.h"

#include "datacenter.h"

#include "uichildlookup.h"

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
    m_previewContentControl = findRequiredChild<UIControl>(this, QStringLiteral("previewContentControl"));
    // Items placed under the control are cut at its shape, so they cannot paint over the rest of
    // the window.
    if (m_previewContentControl)
        m_previewContentControl->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void PreviewWindow::init(DataCenter* dataCenter, CastkitProxy* castkitProxy)
{
    m_dataCenter = dataCenter;
    m_castkitProxy = castkitProxy;
    m_dataCenter->setWindowShowStatus(Data::PreviewWindow, true);
    // Without the control the window still counts as shown, just with no preview.
    if (m_previewContentControl) {
        m_castkitProxy->showPreview(m_previewContentControl);
        m_previewShown = true;
    }
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // The facade must not draw into the control once the window is gone.
    if (m_previewShown) {
        m_castkitProxy->hidePreview();
        m_previewShown = false;
    }
    BaseThemeWindow::closeEvent(event);
    if (m_dataCenter)
        m_dataCenter->setWindowShowStatus(Data::PreviewWindow, false);
}
