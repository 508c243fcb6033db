#pragma once
// The broadcast settings: kept in memory, read once from config.ini
// [Setting Options], written back when they change, and announced through
// the live data center's signals. A bitrate, frame rate or picture size out
// of range, in the file or from the application, is taken as its default.
//
// A change that does not reach the file (the write refused at the file's
// bound, a full disk, a read-only folder) stays in use; the data center's
// sigSettingsNotSaved says so once, and the next write that reaches the file
// takes every value in use, so nothing chosen meanwhile is lost.

#include "castkit_global.h"
#include "castkittypes.h"
#include "sigslot.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

class AppLiveDataCenter;

class CASTKIT_EXPORT UIConfigure : public sigslot::has_slots {
public:
    struct VideoSize {
        int width;
        int height;
    };

    explicit UIConfigure(AppLiveDataCenter* dataCenter);
    ~UIConfigure() override;

    // The three video values are also read on the scene engine's output
    // thread: they are atomics.
    int getVideoBitrate();
    int getVideoFps();
    VideoSize getVideoSize();
    int getNoiseThreshold();
    std::wstring getCameraDevice();
    std::wstring getRecordSaveFolder();
    std::wstring getSystemDeviceId();
    std::wstring getMicDeviceId();
    void getConfig(KxVelvane::LiveSettings& settings);

    void setConfig(const KxVelvane::LiveSettings& settings);
    // Writes the video keys and the folder, announces what changed and
    // clears the change marks.
    void save();
    void setNoiseThreshold(int value);
    void setCameraDevice(const std::wstring& name);
    void setCameraDisplaySize(int width, int height);
    void setSystemDeviceId(const std::wstring& id);
    void setMicDeviceId(const std::wstring& id);

    static VideoSize videoSizeOfRatio(int ratio);

private:
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    // Whether a write that fails is for the user to hear of: a change is,
    // the write-back of what was read at start is not (nothing chosen is
    // lost by it).
    enum class Tell { User, LogOnly };

    void load();
    void ensureLoaded();
    // Writes `pairs` with one rewrite of the file, or every value in use
    // while an earlier write did not reach it.
    void store(Pairs pairs, Tell tell);
    Pairs valuesInUse() const;

    AppLiveDataCenter* m_dataCenter;
    std::atomic<int> m_videoBitrate;
    std::atomic<int> m_videoFps;
    std::atomic<int> m_videoRatio;
    std::wstring m_recordSaveFolder;
    std::wstring m_cameraDevice;
    std::wstring m_systemDeviceId;
    std::wstring m_micDeviceId;
    int m_noiseThreshold;
    int m_cameraDisplayWidth = 320;
    int m_cameraDisplayHeight = 240;
    bool m_loaded = false;
    bool m_settingsChanged = false;
    bool m_recordFolderChanged = false;
    // Some value in use is not in the file as it is.
    bool m_unsaved = false;
    // The user was told of it; again only after a save reached the file.
    bool m_toldUnsaved = false;
};
