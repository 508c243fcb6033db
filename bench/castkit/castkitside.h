#pragma once
// Our desktop live through the facade, in the bench's process: capture ->
// composition -> conversion -> x264 -> RTMP, with the system sound.

#include "castkitlogtail.h"
#include "liveshape.h"
#include "liveside.h"
#include "threadcpu.h"

#include <memory>

class DesktopLiveRig;
namespace KxVelvane {
class ICastkit;
}

class CastkitSide : public LiveSide {
public:
    CastkitSide(DesktopLiveRig& rig, const LiveShape& shape, std::string label = "ours");
    ~CastkitSide() override;

    std::string label() const override { return m_label; }
    std::string description() const override;
    bool inBenchProcess() const override { return true; }
    bool start(const std::string& url, SideFigures& figures) override;
    double residentMiB() const override;
    void askToStop(SideFigures& figures) override;
    void finish(SideFigures& figures) override;

private:
    // Sets the live's microphone to the rig's prompt one, made on first use.
    bool useMicrophone(SideFigures& figures);

    DesktopLiveRig& m_rig;
    const LiveShape m_shape;
    const std::string m_label;
    KxVelvane::ICastkit* m_castkit = nullptr;
    std::unique_ptr<CastkitLogTail> m_log;
    ThreadCpu m_threadsAtStart;
    double m_cpuAtStart = 0;
};
