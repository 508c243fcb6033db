/*
 * Connects thirteen engine signals to slots that append one text line per emission to a shared
 * list, so a test can check what was asked and in what order. Slots whose arguments matter also
 * keep the latest values. The same code builds the start information the tests hand to the engine.
 */
#include "engineprobe.h"

#include <algorithm>

EngineProbe::EngineProbe(KxVelvane::IScreengrab& engine)
{
    engine.sigRequestSetLiveInfo.connect(this, &EngineProbe::onSetLiveInfo);
    engine.sigRequestStartLive.connect(this, &EngineProbe::onStartLive);
    engine.sigRequestStopLive.connect(this, &EngineProbe::onStopLive);
    engine.sigStartLocalRecord.connect(this, &EngineProbe::onStartRecord);
    engine.sigStopLocalRecord.connect(this, &EngineProbe::onStopRecord);
    engine.sigRegionRectChanged.connect(this, &EngineProbe::onRegion);
    engine.sigSettingWindowToggled.connect(this, &EngineProbe::onSetting);
    engine.sigPreviewWindowToggled.connect(this, &EngineProbe::onPreview);
    engine.sigGiftWindowToggled.connect(this, &EngineProbe::onGift);
    engine.sigChatWindowToggled.connect(this, &EngineProbe::onChat);
    engine.sigCameraToggled.connect(this, &EngineProbe::onCamera);
    engine.sigSetLiveInfoCancel.connect(this, &EngineProbe::onCancel);
    engine.sigDesktopCaptureStarted.connect(this, &EngineProbe::onCaptureStarted);
}

// Disconnects while the members the slots write to still exist; the base class's destructor runs
// only after they are gone.
EngineProbe::~EngineProbe()
{
    disconnect_all();
}

// Matches whole lines: "settingWindow 1" is counted, a bare "settingWindow" is not.
int EngineProbe::count(const std::string& line) const
{
    return static_cast<int>(std::count(m_heard.begin(), m_heard.end(), line));
}

void EngineProbe::onSetLiveInfo(const QString& title, unsigned int gameId)
{
    m_lastTitle = title;
    m_lastGameId = gameId;
    m_heard.push_back("setLiveInfo");
}

void EngineProbe::onRegion(QRect box)
{
    m_lastRegion = box;
    ++m_regionChanges;
    m_heard.push_back("regionChanged");
}

KxVelvane::DesktopStartInfo desktopStartInfo(int userId)
{
    KxVelvane::DesktopStartInfo info;
    info.userId = userId;
    info.fps = 25;
    // The tests rely on this order: game id 12 is at index 2, id 0 at index 0.
    info.games = {{0, L"others"}, {7, L"Go"}, {12, L"Chess"}};
    return info;
}
