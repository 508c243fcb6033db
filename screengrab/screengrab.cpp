/*
 * Forwards the engine's calls to the desktop manager; when that could not be allocated, commands
 * do nothing and queries answer false or 0. The shared instance is made on demand and forgotten on
 * release, so the next request builds a fresh one. The translator is installed before the manager
 * is built and taken out before the manager is destroyed.
 */
#include "screengrab.h"

#include "denginemgr.h"
#include "desktopcapture.h"
#include "logger.h"
#include "pubfunc.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <new>

namespace {

// The one engine of the library; made and released on the GUI thread.
Screengrab* g_instance = nullptr;

QString translationFile()
{
    return QString::fromStdWString(pubfunc::getAppExePath(1)) + QStringLiteral("/language/zh-CN.qm");
}

} // namespace

Screengrab* Screengrab::sharedInstance()
{
    if (!g_instance)
        g_instance = new (std::nothrow) Screengrab;
    return g_instance;
}

Screengrab::Screengrab() : m_translator(std::make_unique<QTranslator>())
{
    // Installed whether or not the file loaded: without it the texts stay
    // in their source language.
    (void)m_translator->load(translationFile());
    QCoreApplication::installTranslator(m_translator.get());
    // The manager receives this object while its constructor is still running. A failed allocation
    // leaves the pointer null, which is why the forwarding methods test it.
    m_manager.reset(new (std::nothrow) DEngineMgr(*this));
}

Screengrab::~Screengrab()
{
    // Taken out first, so that the application holds no pointer to a translator that is being
    // freed.
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_manager.reset();
    logInfo("Screengrab::~Screengrab end.");
}

void Screengrab::release()
{
    // Deletes the shared instance, whichever object it is called on.
    Screengrab* doomed = g_instance ? g_instance : this;
    // Cleared before the delete, so that a sharedInstance call made during the destruction does
    // not get the dying object back.
    g_instance = nullptr;
    // This may be the very object the method runs on, so no member may be touched afterwards.
    delete doomed;
}

void Screengrab::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    logInfo("Screengrab::startCapture");
    if (m_manager)
        m_manager->startCapture(info);
}

void Screengrab::stopCapture()
{
    logInfo("Screengrab::stopCapture");
    if (m_manager)
        m_manager->stopDesktopLive(false);
}

bool Screengrab::isLiving()
{
    return m_manager && m_manager->isLiving();
}

void Screengrab::onStartLiveResult(int code, const std::string& message)
{
    if (m_manager)
        m_manager->onStartLiveResult(code, message);
}

void Screengrab::setVideoFps(int fps)
{
    if (m_manager)
        m_manager->setVideoFps(fps);
}

void Screengrab::onLocalRecordResult(int code)
{
    if (m_manager)
        m_manager->onLocalRecordResult(code);
}

void Screengrab::setUploadBitrate(unsigned int kbps)
{
    if (m_manager)
        m_manager->setUploadBitrate(kbps);
}

void Screengrab::setNetworkTooSlow(int blocked)
{
    if (m_manager)
        m_manager->setNetworkTooSlow(blocked);
}

void Screengrab::setSettingWindowShown(bool shown)
{
    if (m_manager)
        m_manager->setSettingWindowShown(shown);
}

void Screengrab::setPreviewWindowShown(bool shown)
{
    if (m_manager)
        m_manager->setPreviewWindowShown(shown);
}

void Screengrab::setGiftWindowShown(bool shown)
{
    if (m_manager)
        m_manager->setGiftWindowShown(shown);
}

void Screengrab::setChatWindowShown(bool shown)
{
    if (m_manager)
        m_manager->setChatWindowShown(shown);
}

void Screengrab::setViewerCount(int count)
{
    if (m_manager)
        m_manager->setViewerCount(count);
}

void Screengrab::setCameraOpened(bool opened)
{
    if (m_manager)
        m_manager->setCameraOpened(opened);
}

void Screengrab::onSetLiveInfoResult(int code)
{
    if (m_manager)
        m_manager->onSetLiveInfoResult(code);
}

uint64_t Screengrab::droppedFrames()
{
    // The count belongs to the current capture object; without one the answer is 0, which then
    // does not mean that every frame went out.
    DesktopCapture* capture = m_manager ? m_manager->capture() : nullptr;
    return capture ? capture->droppedFrames() : 0;
}
