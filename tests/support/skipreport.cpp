// Linked into every test program (velvane_test): at the end of a run in
// which some cases skipped and none failed, one line that CTest reads
// (tests/CMakeLists.txt). Outside CI the program is then reported as
// skipped, not passed, since not everything it holds was tested; under
// CI=true it is reported as failed, since a CI run must test everything.
// A run with a failure prints nothing here: it fails by its exit status,
// and a skip must never hide that. GoogleTest's own "[  SKIPPED ]" lines
// cannot serve: a case's line is printed before a later case fails or the
// program crashes.

#include "rigskip.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class SkipReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        const int skipped = unit.skipped_test_count();
        if (skipped == 0 || !unit.Passed())
            return;
        if (testsupport::skipsAreFailures()) {
            std::printf("velvane-skip-report: %d of %d cases skipped under CI=true, where every case must run\n",
                        skipped, unit.test_to_run_count());
        } else {
            std::printf("velvane-skip-report: %d of %d cases skipped, none failed: reported as skipped\n", skipped,
                        unit.test_to_run_count());
        }
        std::fflush(stdout);
    }
};

// Before main(): every main of the tests (GoogleTest's, qttestmain.cpp,
// x11testmain.cpp) gets it without a line of its own.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return true;
}();

} // namespace
