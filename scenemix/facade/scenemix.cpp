/*
 * Stands between the host program and the preview: nearly every call is passed on to one
 * PreviewLogic or to the scene document it holds. Frames, camera status and filter answers go to
 * the scene, while layer and preview commands go to the logic. The constructor installs the
 * translation and wires the logic to its containers and dialogs. init and uninit bracket a run,
 * and release ends both the run and the object.
 */
#include "scenemix.h"

#include "logger.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "pubfunc.h"
#include "scenedialogs.h"
#include "scenedocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QSizeF>
#include <QTranslator>

#include <cmath>

namespace {

Scenemix* g_instance = nullptr;

} // namespace

Scenemix* Scenemix::sharedInstance()
{
    if (!g_instance)
        g_instance = new Scenemix;
    // The destructor clears the pointer, so a call after release() builds a new instance.
    return g_instance;
}

Scenemix::Scenemix()
{
    logInfo("Scenemix::Scenemix begin.");
    m_translator = std::make_unique<QTranslator>();
    const QString folder = QDir(QString::fromStdWString(pubfunc::getAppExePath(1))).filePath(QStringLiteral("language"));
    if (!m_translator->load(QStringLiteral("zh-CN.qm"), folder))
        logInfo("Scenemix::Scenemix no translation folder=%s", qUtf8Printable(folder));
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(m_translator.get());
    m_logic = std::make_unique<PreviewLogic>(this);
    PreviewLogic* logic = m_logic.get();
    // The factory gets a function that asks for the dialogs when they are needed, because they are
    // only set on the next line. The captured pointer belongs to m_logic, which keeps the object
    // alive.
    m_logic->setContainerFactory(PreviewContainer::factory(logic->scene(), [logic] { return logic->layerDialogs(); }));
    m_logic->setLayerDialogs(std::make_unique<SceneDialogs>(logic->scene()));
}

Scenemix::~Scenemix()
{
    // The application object may already be gone when this runs, and then there is no list to take
    // the translator from.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_logic.reset();
    logInfo("Scenemix::~Scenemix end.");
    if (g_instance == this)
        g_instance = nullptr;
}

void Scenemix::release()
{
    // The run is stopped while the object is still whole; nothing may touch a member after the
    // delete.
    uninit();
    delete this;
}

void Scenemix::init(int fps)
{
    // A second init without an uninit between changes nothing, not even the frame rate. The drop
    // counter is reset only when a run starts, so it counts from the latest start.
    if (!m_started) {
        m_logic->scene()->canvasDrops().store(0, std::memory_order_relaxed);
        m_logic->init(fps);
    }
    m_started = true;
}

void Scenemix::uninit()
{
    m_logic->uninit();
    m_started = false;
}

int Scenemix::getCanvasWidth()
{
    return m_logic->centerData()->canvasSize().width();
}

int Scenemix::getCanvasHeight()
{
    return m_logic->centerData()->canvasSize().height();
}

void Scenemix::setLayersEditable(bool editable)
{
    m_logic->setLayersEditable(editable);
}

void Scenemix::setOutputSize(int width, int height)
{
    if (!m_logic->setOutputSize(width, height))
        return;
    // The signal goes out only when the logic accepts the size, and it carries the preview's size,
    // not the output size passed in.
    const QSizeF preview(m_logic->centerData()->previewSize());
    sigPreviewSizeChanged(static_cast<int>(std::trunc(preview.width())),
                               static_cast<int>(std::trunc(preview.height())));
}

void Scenemix::pushDesktopFrame(const char* data, unsigned size, int width, int height, unsigned long timestampMs)
{
    // The null last field marks a frame that comes without a lease; pushKeepableDesktopFrame
    // passes the address of the caller's lease there.
    m_logic->scene()->pushDesktopFrame({data, size, width, height, timestampMs, nullptr});
}

void Scenemix::pushKeepableDesktopFrame(const char* data, unsigned size, int width, int height,
                                        unsigned long timestampMs, KxVelvane::FrameLease& lease)
{
    m_logic->scene()->pushDesktopFrame({data, size, width, height, timestampMs, &lease});
}

uint64_t Scenemix::droppedFrames()
{
    // Relaxed order is enough because the number is read by itself and no other data depends on
    // it.
    return m_logic->scene()->canvasDrops().load(std::memory_order_relaxed);
}

void Scenemix::pushCameraFrame(const char* data, unsigned size, int width, int height, unsigned long timestampMs)
{
    m_logic->scene()->sigCameraFrame(data, size, width, height, timestampMs);
}

void Scenemix::setCameraOpenStatus(bool opened)
{
    m_logic->scene()->sigCameraStatus(opened);
}

void Scenemix::onFilterWordResult(const std::string& taskId, bool valid)
{
    Q_EMIT m_logic->scene()->sigFilterWordResult(taskId, valid);
}

void Scenemix::showPreview(QGraphicsWidget* parent)
{
    m_logic->showPreview(parent);
}

void Scenemix::hidePreview()
{
    m_logic->hidePreview();
}

void Scenemix::addCameraLayer()
{
    m_logic->addCameraLayer(QStringLiteral("我的摄像头"));
}

void Scenemix::removeCameraLayers()
{
    m_logic->removeCameraLayers();
}

void Scenemix::addTextLayer()
{
    m_logic->addTextLayer();
}

void Scenemix::addPictureLayer()
{
    m_logic->addPictureLayer(true);
}
