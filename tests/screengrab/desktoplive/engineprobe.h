/*
 * Declares a recorder that turns engine signals into text lines, and a helper for start
 * information. Construction connects it; from then on each emission adds a line, which tests read
 * as a list or by count. The engine must outlive the constructor call, and the signals call
 * private slots through the has_slots base.
 */
#pragma once
// The engine's request signals as a test hears them: one line per
// emission, in order ("startLive", "stopLive", "settingWindow 0", ...).

#include "iscreengrab.h"

#include <QRect>
#include <QString>

#include <string>
#include <vector>

class EngineProbe : public sigslot::has_slots {
public:
    explicit EngineProbe(KxVelvane::IScreengrab& engine);
    ~EngineProbe() override;

    // A reference to the live list: later emissions and clear() change what it shows.
    const std::vector<std::string>& heard() const { return m_heard; }
    int count(const std::string& line) const;
    // Empties the lines only. The last title, game id and rectangle stay, and so does the count of
    // region changes.
    void clear() { m_heard.clear(); }
    // The last rectangle of sigRegionRectChanged, and how often it came.
    QRect lastRegion() const { return m_lastRegion; }
    int regionChanges() const { return m_regionChanges; }
    QString lastTitle() const { return m_lastTitle; }
    unsigned int lastGameId() const { return m_lastGameId; }

private:
    void onSetLiveInfo(const QString& title, unsigned int gameId);
    void onStartLive() { m_heard.push_back("startLive"); }
    void onStopLive() { m_heard.push_back("stopLive"); }
    void onStartRecord() { m_heard.push_back("startRecord"); }
    void onStopRecord() { m_heard.push_back("stopRecord"); }
    void onRegion(QRect box);
    // The flag becomes part of the line, so showing gives "settingWindow 1" and hiding
    // "settingWindow 0"; the rectangle is dropped.
    void onSetting(bool shown, QRect) { m_heard.push_back(std::string("settingWindow ") + (shown ? "1" : "0")); }
    void onPreview(bool shown, QRect) { m_heard.push_back(std::string("previewWindow ") + (shown ? "1" : "0")); }
    void onGift(bool shown, QRect) { m_heard.push_back(std::string("giftWindow ") + (shown ? "1" : "0")); }
    void onChat(bool shown, QRect) { m_heard.push_back(std::string("chatWindow ") + (shown ? "1" : "0")); }
    void onCamera(bool on) { m_heard.push_back(std::string("camera ") + (on ? "1" : "0")); }
    void onCancel() { m_heard.push_back("setLiveInfoCancel"); }
    void onCaptureStarted() { m_heard.push_back("captureStarted"); }

    std::vector<std::string> m_heard;
    QRect m_lastRegion;
    // Counted apart from the lines, so it goes on over a clear().
    int m_regionChanges = 0;
    QString m_lastTitle;
    unsigned int m_lastGameId = 0;
};

KxVelvane::DesktopStartInfo desktopStartInfo(int userId = 123456);
