#include "sdk.h"

#include "application.h"

#include "castkitproxy.h"
#include "livelogic.h"
#include "loginlogic.h"
#include "shelloptions.h"
#include "shellwindows.h"

#include "datacenter.h"
#include "giftinfohelper.h"
#include "servercommu.h"
#include "serverevent.h"

#include "logger.h"

namespace {
Sdk* s_instance = nullptr;
}

class SdkPrivate {
public:
    // Owned here, not through Qt's child list, which would delete them in
    // the order they were made: the store and the dispatcher must outlive
    // the objects that point at them.
    std::unique_ptr<DataCenter> dataCenter;
    std::unique_ptr<ServerEvent> serverEvent;
    std::unique_ptr<ServerCommu> serverCommu;
    std::unique_ptr<LoginLogic> loginLogic;
    std::unique_ptr<LiveLogic> liveLogic;
    std::unique_ptr<CastkitProxy> castkitProxy;
    std::unique_ptr<GiftInfoHelper> giftInfoHelper;
    std::unique_ptr<ShellWindows> windows;
    // What the logic and the window layer are handed, filled as each is made.
    CoreObjects core;
    bool started = false;
};

Sdk::Sdk(const ShellOptions& options, QObject* parent) : QObject(parent), m_d(std::make_unique<SdkPrivate>())
{
    s_instance = this;
    CoreObjects& core = m_d->core;
    m_d->dataCenter = std::make_unique<DataCenter>();
    core.dataCenter = m_d->dataCenter.get();
    m_d->serverCommu = std::make_unique<ServerCommu>(core.dataCenter);
    core.serverCommu = m_d->serverCommu.get();
    m_d->serverEvent = std::make_unique<ServerEvent>(core.dataCenter, core.serverCommu);
    core.serverEvent = m_d->serverEvent.get();
    m_d->loginLogic = std::make_unique<LoginLogic>(core);
    core.loginLogic = m_d->loginLogic.get();
    m_d->liveLogic = std::make_unique<LiveLogic>(core);
    core.liveLogic = m_d->liveLogic.get();
    m_d->castkitProxy = std::make_unique<CastkitProxy>(core, options.castkitFolder);
    core.castkitProxy = m_d->castkitProxy.get();
    m_d->giftInfoHelper = std::make_unique<GiftInfoHelper>(core.dataCenter, core.serverCommu, core.serverEvent);
    core.giftInfoHelper = m_d->giftInfoHelper.get();
    // An allowed quit or logout ends the application's event loop.
    connect(core.loginLogic, &LoginLogic::sigExitRequested, this, [](int exitCode) {
        Application::quitApplication(exitCode);
    });
}

Sdk::~Sdk()
{
    // The windows go first, then everything in the reverse order of making
    // (the sender drops its requests before the dispatcher goes).
    m_d->windows.reset();
    m_d->giftInfoHelper.reset();
    m_d->castkitProxy.reset();
    m_d->liveLogic.reset();
    m_d->loginLogic.reset();
    m_d->serverCommu.reset();
    m_d->serverEvent.reset();
    m_d->dataCenter.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

Sdk* Sdk::instance()
{
    return s_instance;
}

DataCenter* Sdk::dataCenter() const { return m_d->dataCenter.get(); }
ServerCommu* Sdk::serverCommu() const { return m_d->serverCommu.get(); }
ServerEvent* Sdk::serverEvent() const { return m_d->serverEvent.get(); }
LoginLogic* Sdk::loginLogic() const { return m_d->loginLogic.get(); }
LiveLogic* Sdk::liveLogic() const { return m_d->liveLogic.get(); }
CastkitProxy* Sdk::castkitProxy() const { return m_d->castkitProxy.get(); }
GiftInfoHelper* Sdk::giftInfoHelper() const { return m_d->giftInfoHelper.get(); }
const CoreObjects& Sdk::coreObjects() const { return m_d->core; }

void Sdk::setWindows(std::unique_ptr<ShellWindows> windows)
{
    m_d->windows = std::move(windows);
}

ShellWindows* Sdk::windows() const
{
    return m_d->windows.get();
}

void Sdk::start()
{
    if (m_d->started)
        return;
    m_d->started = true;
    logInfo("Sdk::start");
    if (m_d->windows) {
        m_d->loginLogic->setWindows(m_d->windows->createLoginLogicWindows(m_d->core));
        m_d->liveLogic->setWindows(m_d->windows->createLiveLogicWindows(m_d->core));
    }
    m_d->dataCenter->resetGameList();
    m_d->serverCommu->init(m_d->serverEvent.get());
    m_d->serverEvent->initDanMuHandlers();
    // The order of these three is the order in which their receivers of the
    // login state run: tray and requests, then the main window.
    m_d->loginLogic->init();
    m_d->liveLogic->init();
    m_d->castkitProxy->init();
    m_d->giftInfoHelper->init();
    m_d->loginLogic->start();
}

void Sdk::stop()
{
    logInfo("Sdk::stop");
    m_d->serverCommu->disconnectDanmuServer();
    m_d->loginLogic->stop();
    m_d->liveLogic->closeWindows();
    m_d->castkitProxy->release();
}
