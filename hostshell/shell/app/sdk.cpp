#include "sdk.h"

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
    bool started = false;
};

Sdk::Sdk(const ShellOptions& options, QObject* parent) : QObject(parent), m_d(std::make_unique<SdkPrivate>())
{
    Q_D(Sdk);
    s_instance = this;
    d->dataCenter = std::make_unique<DataCenter>();
    d->serverCommu = std::make_unique<ServerCommu>(d->dataCenter.get());
    d->serverEvent = std::make_unique<ServerEvent>(d->dataCenter.get(), d->serverCommu.get());
    d->loginLogic = std::make_unique<LoginLogic>(this);
    d->liveLogic = std::make_unique<LiveLogic>(this);
    d->castkitProxy = std::make_unique<CastkitProxy>(this, options.castkitFolder);
    d->giftInfoHelper =
        std::make_unique<GiftInfoHelper>(d->dataCenter.get(), d->serverCommu.get(), d->serverEvent.get());
}

Sdk::~Sdk()
{
    Q_D(Sdk);
    // The windows go first, then everything in the reverse order of making
    // (the sender drops its requests before the dispatcher goes).
    d->windows.reset();
    d->giftInfoHelper.reset();
    d->castkitProxy.reset();
    d->liveLogic.reset();
    d->loginLogic.reset();
    d->serverCommu.reset();
    d->serverEvent.reset();
    d->dataCenter.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

Sdk* Sdk::instance()
{
    return s_instance;
}

DataCenter* Sdk::dataCenter() const { return d_func()->dataCenter.get(); }
ServerCommu* Sdk::serverCommu() const { return d_func()->serverCommu.get(); }
ServerEvent* Sdk::serverEvent() const { return d_func()->serverEvent.get(); }
LoginLogic* Sdk::loginLogic() const { return d_func()->loginLogic.get(); }
LiveLogic* Sdk::liveLogic() const { return d_func()->liveLogic.get(); }
CastkitProxy* Sdk::castkitProxy() const { return d_func()->castkitProxy.get(); }
GiftInfoHelper* Sdk::giftInfoHelper() const { return d_func()->giftInfoHelper.get(); }

void Sdk::setWindows(std::unique_ptr<ShellWindows> windows)
{
    d_func()->windows = std::move(windows);
}

ShellWindows* Sdk::windows() const
{
    return d_func()->windows.get();
}

void Sdk::start()
{
    Q_D(Sdk);
    if (d->started)
        return;
    d->started = true;
    logInfo("Sdk::start");
    if (d->windows) {
        d->loginLogic->setWindows(d->windows->createLoginLogicWindows(*this));
        d->liveLogic->setWindows(d->windows->createLiveLogicWindows(*this));
    }
    d->dataCenter->resetGameList();
    d->serverCommu->init(d->serverEvent.get());
    d->serverEvent->initDanMuHandlers();
    // The order of these three is the order in which their receivers of the
    // login state run: tray and requests, then the main window.
    d->loginLogic->init();
    d->liveLogic->init();
    d->castkitProxy->init();
    d->giftInfoHelper->init();
    d->loginLogic->start();
}

void Sdk::stop()
{
    Q_D(Sdk);
    logInfo("Sdk::stop");
    d->serverCommu->disconnectDanmuServer();
    d->loginLogic->stop();
    d->liveLogic->closeWindows();
    d->castkitProxy->release();
}
