/*
 * Stands in for the settings dialogs and the host window that the engine's preview works with, so
 * that a test decides when a dialog answers. FakeDialogs builds each settings dialog as a
 * FakeSettingWindow and keeps a weak pointer to it; the test fetches it and calls ok() or
 * cancel(). Both close the window, and m_answered sees to it that one window gives one answer.
 */
#include "previewtestsupport.h"

#include "previewcontainer.h"
#include "previewlogic.h"
#include "scenemix.h"
#include "uicontrol.h"

#include <QCloseEvent>
#include <QImage>

namespace scenetest {

FakeSettingWindow::FakeSettingWindow(QWidget* parent, BasicLayerData* record, const QString& kind)
    : UIBaseWindow(parent), record(record), kind(kind)
{
    setFixSize(QSize(200, 100));
}

void FakeSettingWindow::ok()
{
    // Set before close(), which leads into closeEvent: with the flag still false, a confirmed
    // record would be reported as discarded as well.
    m_answered = true;
    Q_EMIT confirmed(record);
    close();
}

void FakeSettingWindow::closeEvent(QCloseEvent* event)
{
    if (!m_answered) {
        m_answered = true;
        Q_EMIT discarded(record);
    }
    UIBaseWindow::closeEvent(event);
}

FakeSettingWindow* FakeDialogs::make(QWidget* parent, BasicLayerData* record, const char* kind)
{
    auto* window = new FakeSettingWindow(parent, record, QLatin1String(kind));
    // The list holds QPointers, so an entry turns null when its window is deleted but keeps its
    // place: windows[0] stays the first one made.
    windows.emplace_back(window);
    return window;
}

UIBaseWindow* FakeDialogs::createImageSettingWindow(QWidget* parent, BasicLayerData* record)
{
    return make(parent, record, "image");
}

UIBaseWindow* FakeDialogs::createTextEditWindow(QWidget* parent, BasicLayerData* record)
{
    return make(parent, record, "text");
}

UIBaseWindow* FakeDialogs::createCameraSettingWindow(QWidget* parent, BasicLayerData* record)
{
    return make(parent, record, "camera");
}

UIBaseWindow* FakeDialogs::createLayersMgrWindow(QWidget* parent)
{
    auto* manager = new UIBaseWindow(parent);
    manager->setFixSize(QSize(200, 100));
    managers.emplace_back(manager);
    return manager;
}

void FakeDialogs::setLayerRows(UIBaseWindow*, const QList<LayerRowData>& given)
{
    rows = given;
    ++rowUpdates;
}

QString writePicture(const std::string& folder, const QString& name, int width, int height, QColor color)
{
    const QString path = QString::fromStdString(folder) + QLatin1Char('/') + name;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    image.save(path, "PNG");
    return path;
}

PreviewHostWindow::PreviewHostWindow() : m_window(new UIBaseWindow)
{
    m_window->setEnableWindowShadow(false);
    m_window->setFixSize(QSize(800, 500));
    m_host = new UIControl(m_window->rootContainter());
    m_host->setObjectName(QStringLiteral("previewHost"));
    m_window->rootContainter()->addItem(m_host);
    m_window->move(40, 40);
    m_window->show();
}

PreviewHostWindow::~PreviewHostWindow()
{
    // The QPointer is null if the window was already deleted, and deleting null does nothing.
    delete m_window.data();
}

PreviewContainer* containerOf(Scenemix& engine)
{
    return dynamic_cast<PreviewContainer*>(engine.logic()->container());
}

} // namespace scenetest
