/*
 * Loads the broadcast library, holds the one facade object it makes and passes calls and signals
 * both ways. Requests from the application go straight to the facade through a null check. Facade
 * signals are emitted again as Qt signals, written to the session store or sent to the server,
 * whose replies come back through ServerEvent. The store's window changes return to the facade the
 * same way. init must run once before anything is forwarded; release ends the facade, and the
 * library is unloaded only after that, in the destructor.
 */
#include "castkitproxy.h"

#include "coreobjects.h"
#include "shelltuning.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "cdllhelper.h"
#include "icastkit.h"
#include "logger.h"
#include "paths.h"
#include "pubfunc.h"
#include "unicode.h"

#include <vector>

class CastkitProxyPrivate {
public:
    CastkitProxyPrivate(const CoreObjects& core, const QString& libraryFolder)
        : core(core)
        , libraryFolder(libraryFolder)
    {
    }

    // A reference, not a copy: the record may still be incomplete when the proxy is made, so its
    // fields are read at use, and it must outlive this object.
    const CoreObjects& core;
    QString libraryFolder;
    // Set from construction until init, and again after release.
    bool released = true;
    // Never set back, so an init after release does nothing and a failed load is not tried again.
    bool initialised = false;
    CDLLHelper library;
    // Null without a usable library and again after release. It is given up through its own
    // release(), never deleted here, and its code lies in the library, so it must go first.
    KxVelvane::ICastkit* castkit = nullptr;

    DataCenter* dataCenter() const { return core.dataCenter; }
    // Read from the store at each call, so a request carries the user id of that moment.
    quint32 uid() const { return dataCenter()->userInfo().uid; }
};

namespace {

// Gives the full path of the library. A folder of "/tmp/kit" gives "/tmp/kit/libcastkit.so"; an
// empty one falls back to the program's own folder. The parts are joined as UTF-8 and widened at
// the end, as the loader takes a wide string.
std::wstring castkitPath(const QString& folder)
{
    const std::string dir = folder.isEmpty() ? kxplat::wideToUtf8(pubfunc::getAppExePath(1)) : folder.toStdString();
    return kxplat::utf8ToWide(kxplat::joinPath(dir, kxplat::libraryFileName(shell::tuning::kCastkitLibrary)));
}

} // namespace

CastkitProxy::CastkitProxy(const CoreObjects& core, const QString& libraryFolder)
    : m_d(std::make_unique<CastkitProxyPrivate>(core, libraryFolder))
{
}

CastkitProxy::~CastkitProxy()
{
    // Needed when nobody called release before; otherwise it returns at once. The facade's code
    // must still be loaded here.
    release();
    // No facade signal reaches this object from here on; then the library goes.
    disconnect_all();
    m_d->library.FreeDll();
}

void CastkitProxy::init()
{
    if (m_d->initialised)
        return;
    m_d->initialised = true;

    // The full path only: never a library of that name from anywhere else.
    const std::wstring path = castkitPath(m_d->libraryFolder);
    if (m_d->library.LoadDllEx(path, 8)) {
        // A library without the factory function leaves castkit null, and the shell goes on as if
        // there were no library.
        if (const auto create = reinterpret_cast<CreateCastkitFunc>(m_d->library.GetProcAddress(shell::tuning::kCastkitFactory)))
            m_d->castkit = create();
    }
    // The two numbers tell the failures apart: 0 and 0 mean the library did not load, 1 and 0 that
    // it loaded but gave no facade.
    logInfo("CastkitProxy::init path = %s, library = %d, castkit = %d", kxplat::wideToUtf8(path).c_str(),
            m_d->library.IsValidDll() ? 1 : 0, m_d->castkit ? 1 : 0);
    if (m_d->castkit)
        connectFacadeSignals();

    // Connected even without a facade, so the handlers of these signals check for it themselves.
    // The store and the dispatcher must exist by now.
    DataCenter* dataCenter = m_d->dataCenter();
    ServerEvent* serverEvent = m_d->core.serverEvent;
    connect(dataCenter, &DataCenter::sigWindowShowStatus, this, &CastkitProxy::on_sigWindowShowStatusd);
    connect(serverEvent, &ServerEvent::sigQueryStreamInfoResp, this, &CastkitProxy::on_sigQueryStreamInfoResp);
    connect(serverEvent, &ServerEvent::sigVerifyKeyWordResp, this, &CastkitProxy::on_sigVerifyKeyWordResp);
    connect(serverEvent, &ServerEvent::sigOnlineNumNotice, this, &CastkitProxy::on_sigOnlineNumNotice);
    // From here on release has work to do, with or without a facade.
    m_d->released = false;
}

// Needs a facade and runs once, from init; a second run would connect the handlers twice. These
// are plain calls made inside the facade's emission, not queued Qt deliveries, so a handler
// returns into the facade code that raised the signal.
void CastkitProxy::connectFacadeSignals()
{
    KxVelvane::ICastkit* castkit = m_d->castkit;
    castkit->sigRequestStartLive.connect(this, &CastkitProxy::on_sigRequestStartLive);
    castkit->sigRequestStopLive.connect(this, &CastkitProxy::on_sigRequestStopLive);
    castkit->sigRequestNewPublishCode.connect(this, &CastkitProxy::on_sigRequestNewPublishCode);
    castkit->sigRegionRectChanged.connect(this, &CastkitProxy::on_sigRegionRectChanged);
    castkit->sigSettingWindowToggled.connect(this, &CastkitProxy::on_sigSettingWindowToggled);
    castkit->sigPreviewWindowToggled.connect(this, &CastkitProxy::on_sigPreviewWindowToggled);
    castkit->sigGiftWindowToggled.connect(this, &CastkitProxy::on_sigGiftWindowToggled);
    castkit->sigChatWindowToggled.connect(this, &CastkitProxy::on_sigChatWindowToggled);
    castkit->sigCheckFilterWord.connect(this, &CastkitProxy::on_sigCheckFilterWord);
    castkit->sigPreviewSizeChanged.connect(this, &CastkitProxy::on_sigPreviewSizeChanged);
    castkit->sigCamOpenStatus.connect(this, &CastkitProxy::on_sigCamOpenStatus);
    castkit->sigRequestSetLiveInfo.connect(this, &CastkitProxy::on_sigRequestSetLiveInfo);
    castkit->sigSetLiveInfoCancel.connect(this, &CastkitProxy::on_sigSetLiveInfoCancel);
    castkit->sigUploadSpeedTestStatus.connect(this, &CastkitProxy::on_sigUploadSpeedTestStatus);
    castkit->sigStartDeskCapture.connect(this, &CastkitProxy::on_sigStartDeskCapture);
    castkit->sigSettingsNotSaved.connect(this, &CastkitProxy::on_sigSettingsNotSaved);
}

// Works once after init; before init, or a second time, the released flag ends it at once. The
// pointer stays set while the facade shuts down, so signals it raises during that still find it.
// Cleared afterwards, it turns the forwarding calls into no-ops, which matters because the session
// signals stay connected until the destructor.
void CastkitProxy::release()
{
    if (m_d->released)
        return;
    logInfo("CastkitProxy::release castkit = %d", m_d->castkit ? 1 : 0);
    if (m_d->castkit)
        m_d->castkit->release();
    m_d->castkit = nullptr;
    m_d->released = true;
}

// True only between an init that got a facade and the release.
bool CastkitProxy::hasFacade() const
{
    return m_d->castkit != nullptr;
}

// --- Forwarding -----------------------------------------------------------------

void CastkitProxy::stopLive()
{
    // The pattern of the forwarding calls: no facade, no effect and no error. A caller that must
    // know asks hasFacade.
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->stopLive();
}

void CastkitProxy::requestStartLiveResp(int respCode, const std::string& errMsg, const std::string& url,
                                        const std::string& code)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->requestStartLiveResp(respCode, errMsg, url, code);
}

// Called from outside and by on_sigOnlineNumNotice, which relies on the null check here.
void CastkitProxy::setOnlineNum(int count)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->setViewerCount(count);
}

void CastkitProxy::setLiveInfoResult(int code)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->setLiveInfoResult(code);
}

// Without a facade the list stays as the caller passed it, so it should start out in a state that
// is fit to use.
void CastkitProxy::getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->getAudioDevices(list, flow, activeOnly, addDisable);
}

void CastkitProxy::setMicVolume(float percent)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->setMicVolume(percent);
}

void CastkitProxy::setDesktopVolume(float percent)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->setDesktopVolume(percent);
}

void CastkitProxy::setConfig(const KxVelvane::LiveSettings& settings)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->setConfig(settings);
}

// Without a facade the settings keep the values the caller put in.
void CastkitProxy::getConfig(KxVelvane::LiveSettings& settings)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->getConfig(settings);
}

void CastkitProxy::showPreview(QGraphicsWidget* parent)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->showPreview(parent);
}

void CastkitProxy::hidePreview()
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->hidePreview();
}

void CastkitProxy::addCameraLayer()
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->addCameraLayer();
}

void CastkitProxy::addTextLayer()
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->addTextLayer();
}

void CastkitProxy::addPictureLayer()
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->addPictureLayer();
}

void CastkitProxy::startUploadSpeedTest(const std::wstring& url)
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->startUploadSpeedTest(url);
}

void CastkitProxy::stopUploadSpeedTest()
{
    if (KxVelvane::ICastkit* castkit = m_d->castkit)
        castkit->stopUploadSpeedTest();
}

// Collects what the facade needs to open its start settings: games and user id from the session
// store, the frame rate from the facade's own configuration.
void CastkitProxy::startDesktopLive()
{
    if (!m_d->castkit)
        return;
    KxVelvane::DesktopStartInfo info;
    for (const GameInfo& game : m_d->dataCenter()->gameList())
        info.games.push_back({static_cast<int>(game.gameId), game.gameName.toStdWString()});
    KxVelvane::LiveSettings settings;
    // Asked for at each start, so a frame rate changed since the last one is used.
    m_d->castkit->getConfig(settings);
    info.userId = static_cast<int>(m_d->uid());
    info.fps = settings.videoFps;
    m_d->castkit->startDesktopCapture(info);
}

// --- Facade signals ---------------------------------------------------------------

void CastkitProxy::on_sigRequestSetLiveInfo(const QString& title, unsigned int gameId)
{
    Q_EMIT sigRequestSetLiveInfo(title, gameId);
}

void CastkitProxy::on_sigRequestStartLive()
{
    Q_EMIT sigRequestStartLive();
}

// The store is updated before the signal goes out, so listeners to the stop request already find
// both windows marked hidden.
void CastkitProxy::on_sigRequestStopLive()
{
    DataCenter* dataCenter = m_d->dataCenter();
    dataCenter->setWindowShowStatus(Data::PreviewWindow, false);
    dataCenter->setWindowShowStatus(Data::ChatWindow, false);
    Q_EMIT sigRequestStopLive();
}

// Only sends the question. The answer arrives later in on_sigQueryStreamInfoResp, which hands the
// new address to the facade.
void CastkitProxy::on_sigRequestNewPublishCode()
{
    logInfo("CastkitProxy::on_sigRequestNewPublishCode");
    m_d->core.serverCommu->reqStreamInfo(m_d->uid());
}

void CastkitProxy::on_sigRegionRectChanged(QRect rect)
{
    m_d->dataCenter()->setRegionBoxRect(rect);
}

// Shared by the four toggle handlers, which differ only in the window type. The change comes back
// to the facade: a chat toggle with shown true stores ChatWindow as shown, the store reports it,
// and on_sigWindowShowStatusd calls setChatWindowShown(true). The box is stored also when the
// window is hidden.
void CastkitProxy::storeWindowToggle(Data::WindowType type, bool shown, QRect box)
{
    DataCenter* dataCenter = m_d->dataCenter();
    dataCenter->setWindowShowStatus(type, shown);
    dataCenter->setRegionBoxRect(box);
}

void CastkitProxy::on_sigSettingWindowToggled(bool shown, QRect box)
{
    storeWindowToggle(Data::VideoSettingsWindow, shown, box);
}

void CastkitProxy::on_sigPreviewWindowToggled(bool shown, QRect box)
{
    storeWindowToggle(Data::PreviewWindow, shown, box);
}

void CastkitProxy::on_sigGiftWindowToggled(bool shown, QRect box)
{
    storeWindowToggle(Data::GiftWindow, shown, box);
}

void CastkitProxy::on_sigChatWindowToggled(bool shown, QRect box)
{
    storeWindowToggle(Data::ChatWindow, shown, box);
}

void CastkitProxy::on_sigCamOpenStatus(bool opened)
{
    Q_EMIT sigOnCamOpenStatus(opened);
}

// The task id travels with the request and comes back in the reply, which is how the facade
// matches an answer to its text. Note that the request takes the text before the id.
void CastkitProxy::on_sigCheckFilterWord(const std::string& taskId, const std::wstring& text)
{
    m_d->core.serverCommu->reqVerifyKeyWord(m_d->uid(), QString::fromStdWString(text), QString::fromStdString(taskId));
}

void CastkitProxy::on_sigPreviewSizeChanged(unsigned int, unsigned int) {}

void CastkitProxy::on_sigSetLiveInfoCancel()
{
    Q_EMIT sigSetLiveInfoCancel();
}

void CastkitProxy::on_sigUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int bytesPerSecond)
{
    Q_EMIT sigOnUploadSpeedTestStatus(status, bytesPerSecond);
}

void CastkitProxy::on_sigStartDeskCapture()
{
    Q_EMIT sigStartDeskCapture();
}

// The posted call is bound to this object, so it is dropped if the proxy is destroyed before the
// event loop reaches it.
void CastkitProxy::on_sigSettingsNotSaved()
{
    logWarning("CastkitProxy::on_sigSettingsNotSaved the broadcast settings did not reach the disk");
    // The facade is in the middle of the save: the user hears of it once
    // that call has returned.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT sigSettingsNotSaved(); }, Qt::QueuedConnection);
}

// --- Session signals --------------------------------------------------------------

void CastkitProxy::on_sigWindowShowStatusd(Data::WindowType nType)
{
    if (!m_d->castkit)
        return;
    // The signal names only the window; whether it is shown is read from the store.
    const bool shown = m_d->dataCenter()->windowShowStatus(nType);
    switch (nType) {
    case Data::VideoSettingsWindow:
        m_d->castkit->setSettingWindowShown(shown);
        break;
    case Data::PreviewWindow:
        m_d->castkit->setPreviewWindowShown(shown);
        break;
    case Data::ChatWindow:
        m_d->castkit->setChatWindowShown(shown);
        break;
    case Data::GiftWindow:
        m_d->castkit->setGiftWindowShown(shown);
        break;
    // Other window types have no counterpart in the facade.
    default:
        break;
    }
}

void CastkitProxy::on_sigQueryStreamInfoResp(bool bSucc, QString url, QString code)
{
    if (!m_d->castkit)
        return;
    // A failed query leaves the facade's present address untouched.
    if (!bSucc) {
        // The facade asks again when its wait for a new address runs out.
        logWarning("CastkitProxy::on_sigQueryStreamInfoResp no new push address");
        return;
    }
    m_d->castkit->setPublishInfo(url.toStdString(), code.toStdString());
}

// Both outcomes go back, since a rejected text is an answer too. An empty task id matches no
// question of the facade, so that reply is dropped.
void CastkitProxy::on_sigVerifyKeyWordResp(bool bSucc, QString taskId)
{
    if (m_d->castkit && !taskId.isEmpty())
        m_d->castkit->setFilterWordResult(taskId.toStdString(), bSucc);
}

// No check for the facade here, as setOnlineNum makes it.
void CastkitProxy::on_sigOnlineNumNotice(quint32 onlineNum)
{
    setOnlineNum(static_cast<int>(onlineNum));
}
