#pragma once
// What reading a picture costs the process, from the watch's making on: how
// far its resident size grew at its peak; and, as a GuiGapWatch made for it
// saw, the GUI thread's longest time without turning. Made and checked on
// the GUI thread.

#include "guigapwatch.h"
#include "processmemory.h"
#include "scenemixtuning.h"

#include <gtest/gtest.h>

#include <iostream>

namespace scenetest {

class DecodeCostWatch {
public:
    // What the process may hold beside one picture's decode: its
    // allocator's slack and the pictures it keeps.
    static constexpr double kMemorySlackMiB = 64.0;
    // The GUI thread's longest time without turning, while a picture is read.
    static constexpr double kMaxGuiGapMs = 100.0;

    DecodeCostWatch() : m_residentBeforeMiB((testsupport::restartPeakResident(), testsupport::residentMiB())) {}

    // Prints both for the case `name` and expects them within their bounds.
    void expectWithinBounds(const char* name, GuiGapWatch& gaps) const
    {
        const double longestGapMs = gaps.longestMs();
        EXPECT_LT(longestGapMs, kMaxGuiGapMs);
        const double grownMiB = testsupport::peakResidentMiB() - m_residentBeforeMiB;
        std::cout << name << ": the process grew by " << grownMiB << " MiB at its peak, the GUI thread's longest gap "
                  << longestGapMs << " ms\n";
#if !defined(__SANITIZE_ADDRESS__)  // its allocator keeps what is freed for a while
        EXPECT_LT(grownMiB, scenemix::tuning::kMaxPictureDecodeMiB + kMemorySlackMiB);
#endif
    }

private:
    double m_residentBeforeMiB;
};

} // namespace scenetest
