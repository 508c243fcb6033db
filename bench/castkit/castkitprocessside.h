#pragma once
// Our desktop live through the facade in a process of its own (the program
// castkit_alone), measured as the reference programs are: its memory, its
// threads and its CPU are the live's alone, none of the bench's viewers and
// painters among them. It says where frames were dropped when it stops.

#include "liveshape.h"
#include "programside.h"
#include "tempdir.h"

#include <string>

class DesktopLiveRig;

class CastkitProcessSide : public ProgramSide {
public:
    CastkitProcessSide(DesktopLiveRig& rig, const LiveShape& shape, std::string label = "ours-alone");

    std::string label() const override { return m_label; }
    std::string description() const override;
    bool start(const std::string& url, SideFigures& figures) override;
    void finish(SideFigures& figures) override;

private:
    DesktopLiveRig& m_rig;
    const LiveShape m_shape;
    const std::string m_label;
    testsupport::TempDir m_work;
};
