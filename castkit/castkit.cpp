/*
 * Ties the capture, encoding, mixing and publishing helpers together behind one shared object.
 * init() builds the helpers around the data center; later calls from the application are mostly
 * handed straight to the helper concerned. Starting and stopping go through
 * AppLiveDataCenter::setLiveState(), whose signals reach the connected receivers. Notices from the
 * publisher come back through slots here, which pass them to another helper or out through
 * Castkit's own signals. The object comes from getInstance() and must be given back with
 * release().
 */
#include "castkit.h"

#include "applivedatacenter.h"
#include "encoderhelper.h"
#include "engineloader.h"
#include "lensgrabhelper.h"
#include "logger.h"
#include "logredaction.h"
#include "pubfunc.h"
#include "pushlinkhelper.h"
#include "scenemixhelper.h"
#include "screengrabhelper.h"
#include "soundgrabhelper.h"
#include "testspeed.h"
#include "uiconfigure.h"
#include "unicode.h"

#include <exception>

namespace {

// A push address as a log line may show it: no user info, query or
// fragment, and the push code masked should the platform put it there.
std::string loggableUrl(const std::string& url, const std::string& code)
{
    // For the log only; callers pass the unmasked address on to the helpers and the data center.
    std::string shown = redactUrl(url);
    maskSecret(shown, code);
    return shown;
}

} // namespace

// Set only after init() has succeeded and cleared by release(), so it does not point to a
// half-built object.
Castkit* Castkit::s_instance = nullptr;

KxVelvane::ICastkit* createCastkit()
{
    // Nothing may be thrown across the library's border.
    try {
        return Castkit::getInstance();
    } catch (const std::exception& error) {
        logError("Castkit::createCastkit failed: %s", error.what());
    }
    // Reached only after a failure, which the caller sees as a null pointer.
    return nullptr;
}

Castkit* Castkit::getInstance()
{
    // The instance is published after init(). If that throws, s_instance stays null and the next
    // call tries again from the start.
    if (!s_instance) {
        auto* made = new Castkit;
        try {
            made->init();
        } catch (...) {
            // The constructor itself has finished, so the destructor runs here and takes down
            // whatever init() had already built. It must therefore cope with members that are
            // still null.
            delete made;
            throw;
        }
        s_instance = made;
    }
    return s_instance;
}

Castkit::Castkit() = default;

Castkit::~Castkit()
{
    // Every engine stops with the live: no frame is on its way while the
    // helpers go.
    stopLive();
    // Cuts the slots off before the helpers are destroyed, so that no signal reaches this object
    // while its members are disappearing.
    disconnect_all();
    // The helpers go before the data center and the settings. The publisher helper, for one, was
    // given plain pointers to both.
    m_soundgrabHelper.reset();
    m_screengrabHelper.reset();
    m_encoderHelper.reset();
    m_pushlinkHelper.reset();
    m_scenemixHelper.reset();
    m_lensgrabHelper.reset();
    m_dataCenter.reset();
    m_settings.reset();
    // Last: its destructor ends a running test.
    m_testSpeed.reset();
}

void Castkit::init()
{
    pubfunc::initClockFreq();
    pubfunc::initVersionInfo();

    // Made first, because the settings and the publisher helper take its pointer in their
    // constructors.
    m_dataCenter = std::make_unique<AppLiveDataCenter>();
    m_dataCenter->sigSettingsNotSaved.connect(this, &Castkit::onSettingsNotSaved);
    m_settings = std::make_unique<UIConfigure>(m_dataCenter.get());
    m_testSpeed = std::make_unique<TestSpeed>();
    m_testSpeed->sigUploadSpeedTestStatus.connect(this, &Castkit::onUploadSpeedTestStatus);

    // The receivers of every data-center signal run in this order.
    const std::wstring folder = castkitFolder();
    logInfo("Castkit::init engines from %s", kxplat::wideToUtf8(folder).c_str());
    // The helpers receive a reference to an object that is still being built: members assigned
    // further down are null while this constructor runs.
    m_soundgrabHelper = std::make_unique<SoundgrabHelper>(*this);
    m_soundgrabHelper->loadEngine(folder);
    m_screengrabHelper = std::make_unique<ScreengrabHelper>(*this);
    m_screengrabHelper->loadEngine(folder);
    m_encoderHelper = std::make_unique<EncoderHelper>(*this);
    m_encoderHelper->loadEngine(folder);
    m_pushlinkHelper = std::make_unique<PushlinkHelper>(m_dataCenter.get(), m_settings.get());
    // Unlike the other engines, the publisher is loaded from the path of its library, not from the
    // folder.
    m_pushlinkHelper->loadPublisherFrom(engineLibraryPath(folder, "pushlink"));
    // Needs the publisher helper, so it cannot move above its creation.
    connectPublisherNotices();
    m_lensgrabHelper = std::make_unique<LensgrabHelper>(*this);
    m_lensgrabHelper->loadEngine(folder);
    m_scenemixHelper = std::make_unique<ScenemixHelper>(*this);
    m_scenemixHelper->loadEngine(folder);
}

void Castkit::connectPublisherNotices()
{
    m_pushlinkHelper->sigRequestNewPublishCode.connect(this, &Castkit::onRequestNewPublishCode);
    m_pushlinkHelper->sigRequestKeyFrame.connect(this, &Castkit::onPublisherKeyFrameRequest);
    m_pushlinkHelper->sigLocalRecordResult.connect(this, &Castkit::onLocalRecordResult);
    m_pushlinkHelper->sigUploadBitrate.connect(this, &Castkit::onUploadBitrate);
    m_pushlinkHelper->sigNetworkTooSlow.connect(this, &Castkit::onNetworkTooSlow);
}

void Castkit::stopLive()
{
    logInfo("Castkit::stopLive");
    // The center is missing when the destructor runs after an init() that failed early. The second
    // argument marks this as an ordinary stop, so sigLiveStop is emitted and not
    // sigLiveStopByError.
    if (m_dataCenter)
        m_dataCenter->setLiveState(false, false);
}

void Castkit::release()
{
    logInfo("Castkit::release");
    // Cleared before the delete, so the next getInstance() builds a new object instead of
    // returning a dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
    // Nothing may touch a member after this, and the caller's pointer is invalid once release()
    // returns.
    delete this;
}

void Castkit::startDesktopCapture(const KxVelvane::DesktopStartInfo& info)
{
    logInfo("Castkit::startDesktopCapture userId = %d fps = %d games = %zu", info.userId, info.fps, info.games.size());
    // First: the sound server gets the anchor's time in the start-live
    // settings to bring the devices to the capture's pace.
    m_soundgrabHelper->prepareCapture();
    m_screengrabHelper->startCapture(info);
}

void Castkit::requestStartLiveResp(int respCode, const std::string& errMsg, const std::string& url,
                                   const std::string& code)
{
    // The cleaned copy is for the log line. The data center keeps the error text as it came.
    std::string message = redactUrlsInText(errMsg);
    maskSecret(message, code);
    logInfo("Castkit::requestStartLiveResp respCode = %d url = %s errMsg = %s", respCode,
            loggableUrl(url, code).c_str(), message.c_str());
    // All four values are stored before the state changes, because slots of the start and stop
    // signals may read them and setLiveState() logs the result code.
    m_dataCenter->setPushUrl(url);
    m_dataCenter->setPushCode(code);
    m_dataCenter->setResultCode(respCode);
    m_dataCenter->setErrorText(errMsg);
    // The true matters only on failure: setLiveState() looks at byError when live is false. A
    // success emits sigLiveStart, any other code sigLiveStopByError.
    m_dataCenter->setLiveState(respCode == KxVelvane::StartLiveSucceeded, true);
}

void Castkit::requestKeyFrame(int delayMs)
{
    // No null check here or in similar calls: the helpers exist from a successful init() until the
    // destructor, and getInstance() hands out no object before that.
    m_encoderHelper->requestKeyFrame(delayMs);
}

void Castkit::setPublishInfo(const std::string& url, const std::string& code)
{
    logInfo("Castkit::setPublishInfo url = %s", loggableUrl(url, code).c_str());
    // An answer that arrives after the live ended connects nothing.
    if (!m_dataCenter->isLive()) {
        logInfo("Castkit::setPublishInfo no live is running");
        return;
    }
    // Hands a new address and code to the publisher helper alone. The pair stored in the data
    // center by requestStartLiveResp() is not changed.
    m_pushlinkHelper->setPublishInfo(url, code);
}

void Castkit::setViewerCount(int count)
{
    m_screengrabHelper->setViewerCount(count);
}

void Castkit::setLiveInfoResult(int code)
{
    logInfo("Castkit::setLiveInfoResult code = %d", code);
    m_screengrabHelper->onSetLiveInfoResult(code);
}

void Castkit::getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    m_soundgrabHelper->getAudioDevices(list, flow, activeOnly, addDisable);
}

void Castkit::setMicVolume(float percent)
{
    m_soundgrabHelper->setMicVolume(percent);
}

void Castkit::setDesktopVolume(float percent)
{
    m_soundgrabHelper->setDesktopVolume(percent);
}

void Castkit::setConfig(const KxVelvane::LiveSettings& settings)
{
    m_settings->setConfig(settings);
}

void Castkit::getConfig(KxVelvane::LiveSettings& settings)
{
    m_settings->getConfig(settings);
}

void Castkit::showPreview(QGraphicsWidget* parent)
{
    m_scenemixHelper->showPreview(parent);
}

void Castkit::hidePreview()
{
    // While a live runs or the desktop is captured, frames are on their way
    // into the scene: hiding must not end the composition under them.
    if (m_dataCenter->isLive() || m_screengrabHelper->isCapturing()) {
        logInfo("Castkit::hidePreview the live goes on, the preview is only hidden");
        m_scenemixHelper->hidePreview();
        return;
    }
    // The camera stops before the composition it feeds, so its frames do not arrive in a scene
    // that is ending.
    if (m_lensgrabHelper->isCameraStarted())
        m_lensgrabHelper->stopCamera();
    m_scenemixHelper->stopPreview();
}

void Castkit::addCameraLayer()
{
    m_scenemixHelper->addCameraLayer();
}

void Castkit::removeCameraLayers()
{
    m_scenemixHelper->removeCameraLayers();
}

void Castkit::addTextLayer()
{
    m_scenemixHelper->addTextLayer();
}

void Castkit::addPictureLayer()
{
    m_scenemixHelper->addPictureLayer();
}

void Castkit::setFilterWordResult(const std::string& taskId, bool valid)
{
    m_scenemixHelper->onFilterWordResult(taskId, valid);
}

void Castkit::setSettingWindowShown(bool shown)
{
    // The shown state of the settings, preview, gift and chat windows goes to the screen capture
    // helper, through one setter for each window.
    m_screengrabHelper->setSettingWindowShown(shown);
}

void Castkit::setPreviewWindowShown(bool shown)
{
    m_screengrabHelper->setPreviewWindowShown(shown);
}

void Castkit::setGiftWindowShown(bool shown)
{
    m_screengrabHelper->setGiftWindowShown(shown);
}

void Castkit::setChatWindowShown(bool shown)
{
    m_screengrabHelper->setChatWindowShown(shown);
}

void Castkit::startUploadSpeedTest(const std::wstring& url)
{
    m_testSpeed->startUploadSpeedTest(url);
}

void Castkit::stopUploadSpeedTest()
{
    m_testSpeed->stopUploadSpeedTest();
}

void Castkit::onRequestNewPublishCode()
{
    // The publisher cannot fetch a code itself; the request leaves through Castkit's own signal,
    // and setPublishInfo() is the way in for a new address and code.
    sigRequestNewPublishCode.emit();
}

void Castkit::onPublisherKeyFrameRequest(int delayMs)
{
    // Ends in the same encoder call as requestKeyFrame(), with the delay passed on unchanged.
    m_encoderHelper->requestKeyFrame(delayMs);
}

void Castkit::onLocalRecordResult(int status)
{
    m_screengrabHelper->onLocalRecordResult(status);
}

void Castkit::onUploadBitrate(int kbps)
{
    // Like the record result and the slow-network notice, the bitrate travels from the publisher
    // helper to the screen capture helper, which keeps the two from having to know each other.
    m_screengrabHelper->setUploadBitrate(kbps);
}

void Castkit::onNetworkTooSlow(int blocked)
{
    m_screengrabHelper->setNetworkTooSlow(blocked);
}

void Castkit::onUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int bytesPerSecond)
{
    sigUploadSpeedTestStatus.emit(status, bytesPerSecond);
}

void Castkit::onSettingsNotSaved()
{
    // The last step of a relay: the data center's signal of the same name arrives here and is
    // repeated for the application.
    sigSettingsNotSaved.emit();
}

KxVelvane::FrameDrops Castkit::frameDrops()
{
    // Each engine counts from its own start for the live, and keeps its
    // count after the live stopped.
    KxVelvane::FrameDrops drops;
    // A helper can exist without an engine, so both are checked. A stage without one keeps the
    // default value of its field.
    if (m_screengrabHelper && m_screengrabHelper->engine())
        drops.capture = m_screengrabHelper->engine()->droppedFrames();
    if (m_scenemixHelper && m_scenemixHelper->engine())
        drops.canvas = m_scenemixHelper->engine()->droppedFrames();
    if (m_encoderHelper && m_encoderHelper->engine())
        drops.encoder = m_encoderHelper->engine()->droppedFrames();
    // Asked of the helper itself, not of an engine, so one check is enough.
    if (m_pushlinkHelper)
        drops.link = m_pushlinkHelper->droppedVideoFrames();
    return drops;
}
