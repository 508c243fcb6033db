#pragma once
// The application's core objects, as the composition root Sdk hands them on:
// to the login logic, the live logic and the facade bridge, which reach one
// another through it, and to the window layer, which gives each window the
// ones it works with. Sdk owns them and fills the record as it makes them
// (in the order of the fields); a holder reads it from its init on, when
// every field is set. GUI thread only.

class CastkitProxy;
class DataCenter;
class GiftInfoHelper;
class LiveLogic;
class LoginLogic;
class ServerCommu;
class ServerEvent;

struct CoreObjects {
    DataCenter* dataCenter = nullptr;
    ServerCommu* serverCommu = nullptr;
    ServerEvent* serverEvent = nullptr;
    LoginLogic* loginLogic = nullptr;
    LiveLogic* liveLogic = nullptr;
    CastkitProxy* castkitProxy = nullptr;
    GiftInfoHelper* giftInfoHelper = nullptr;
};
