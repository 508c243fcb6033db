#pragma once
// A case whose rig cannot be built here (no private network, a tool that is
// not installed, a machine that is not as the case needs it): under CI
// (CI=true, as .ci/run sets it) it fails with the reason, because a CI run
// must test everything; elsewhere it is skipped with the reason, and CTest
// reports the program as skipped, not passed (skipreport.cpp).
//
//     std::string why;
//     if (!testsupport::inPrivateNetwork(&why))
//         VELVANE_RIG_UNAVAILABLE(why);
//
// Like GTEST_SKIP and GTEST_FAIL it returns from the function it is used in
// (a test body, SetUp, or another function returning void).

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Whether this run is a CI run, where no case may skip: CI is "true" (or
// "1", "yes"), as CI services and .ci/run set it.
bool skipsAreFailures();

// The failure text of a rig that cannot be built in a CI run.
std::string rigFailureText(const std::string& why);

} // namespace testsupport

#define VELVANE_RIG_UNAVAILABLE(why)                                  \
    do {                                                              \
        if (::testsupport::skipsAreFailures()) {                      \
            GTEST_FAIL() << ::testsupport::rigFailureText(why);       \
        }                                                             \
        GTEST_SKIP() << (why);                                        \
    } while (false)
