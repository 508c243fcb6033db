// SIGTERM, SIGINT and SIGHUP as a request to quit: heard once on the GUI
// thread from whichever thread they come, a second one ends the process at
// once, one the process was started to ignore stays ignored, and the
// handlers are given back as they were.
#include "terminationsignals.h"

#include "qtwait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 5000;

void somebodyElsesHandler(int) {}

// What the process does on the signal now.
void (*dispositionOf(int signalNumber))(int)
{
    struct sigaction now {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

class ScopedDisposition {
public:
    ScopedDisposition(int signalNumber, void (*handler)(int)) : m_signal(signalNumber)
    {
        m_before = std::signal(signalNumber, handler);
    }
    ~ScopedDisposition() { std::signal(m_signal, m_before); }
    ScopedDisposition(const ScopedDisposition&) = delete;
    ScopedDisposition& operator=(const ScopedDisposition&) = delete;

private:
    int m_signal;
    void (*m_before)(int);
};

struct Application {
    int argc = 1;
    char name[32] = "terminationsignals_test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

} // namespace

TEST(TerminationSignals, HeardOnceOnTheGuiThreadAndIgnoredOnesStayIgnored)
{
    struct Case {
        const char* name;
        int signalNumber;
        bool fromAnotherThread;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT from another thread", SIGINT, true},
        {"SIGHUP", SIGHUP, false},
    };
    Application application;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Somebody's handler before: it is theirs again afterwards.
        const ScopedDisposition before(c.signalNumber, &somebodyElsesHandler);
        // Ignored from the start, as under nohup: it stays so, and is not heard.
        const int ignored = c.signalNumber == SIGHUP ? SIGINT : SIGHUP;
        const ScopedDisposition ignoring(ignored, SIG_IGN);
        std::vector<int> heard;
        bool onGuiThread = true;
        {
            TerminationSignals quitSignals;
            ASSERT_TRUE(quitSignals.isListening());
            QObject::connect(&quitSignals, &TerminationSignals::sigQuitRequested, [&](int signalNumber) {
                heard.push_back(signalNumber);
                onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
            ::raise(ignored);
            if (c.fromAnotherThread)
                std::thread([&] { ::raise(c.signalNumber); }).join();
            else
                ::raise(c.signalNumber);
            EXPECT_TRUE(waitFor([&] { return !heard.empty(); }, kWaitMs));
            testsupport::runEventsFor(50);
            EXPECT_EQ(heard, std::vector<int>{c.signalNumber}) << "heard once, the ignored one not at all";
            EXPECT_TRUE(onGuiThread);
            // Heard: the next one of the three would end the process.
            for (int quitSignal : {SIGTERM, SIGINT, SIGHUP}) {
                if (quitSignal != ignored) {
                    EXPECT_EQ(dispositionOf(quitSignal), SIG_DFL) << quitSignal;
                }
            }
            EXPECT_EQ(dispositionOf(ignored), SIG_IGN);
        }
        EXPECT_EQ(dispositionOf(c.signalNumber), &somebodyElsesHandler) << "the handler before is not given back";
        EXPECT_EQ(dispositionOf(ignored), SIG_IGN);
    }
}

// A person who asks twice (Ctrl-C again, a desktop that does not wait) ends
// the program at once, by that signal, whatever the quit still waits for.
TEST(TerminationSignals, ASecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGTERM, SIGINT},
                                       std::pair{SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        EXPECT_EXIT(
            {
                std::signal(first, SIG_DFL);
                std::signal(second, SIG_DFL);
                Application application;
                TerminationSignals quitSignals;
                // The quit never ends here: only the second signal can end the process.
                QObject::connect(&quitSignals, &TerminationSignals::sigQuitRequested, [second = second](int heard) {
                    std::fprintf(stderr, "heard %d\n", heard);
                    std::fflush(stderr);
                    ::raise(second);
                });
                ::raise(first);
                QCoreApplication::exec();
                std::_Exit(0);
            },
            ::testing::KilledBySignal(second), "heard " + std::to_string(first));
    }
}
