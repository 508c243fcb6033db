#pragma once
// The session layer (store, sender, dispatcher) wired as the application
// wires it, against a fake platform of its own, with short timers.

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "fakeplatform.h"
#include "tempdir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace sessiontest {

constexpr int kWaitMs = 15000;
constexpr int kKeepAliveMs = 150;
constexpr int kAnchorRetryFirstMs = 100;
constexpr int kAnchorRetryMaxMs = 400;

// The whole log the test program has written so far.
std::string applicationLog();

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The chat link's clock: null for a timer of its own.
    virtual std::unique_ptr<ReconnectClock> makeChatLinkClock() { return {}; }
    // The chat keep-alive period: short, so that tests see keep-alives soon.
    virtual int keepAliveIntervalMs() const { return kKeepAliveMs; }
    // The fake platform's own arguments (its TLS certificate, for example).
    virtual std::vector<std::string> fakePlatformArguments() { return {}; }
    // The client's config.ini in m_install: every endpoint on the fake
    // platform's loopback address.
    virtual void writeClientConfig() { m_fake->writeClientConfig(m_install.path()); }

    testsupport::FakePlatform& fake() { return *m_fake; }

    // The platform's records of one action ("Controller/action"), oldest first.
    QJsonArray requestsOf(const QString& action);
    bool waitForRequests(const QString& action, int count);
    // The chat frames the platform received, of one msgType (0: all).
    QJsonArray chatFrames(int msgType = 0);
    bool waitForChatFrames(int msgType, int count);

    // Password login with the platform's default reply (uid 1001).
    void logIn();
    // logIn(), the anchor information (room 777) and the chat login
    // acknowledged.
    void joinChat();

    // Ends the session as the application does at shutdown.
    void shutDown();

    testsupport::TempDir m_install;
    std::unique_ptr<testsupport::FakePlatform> m_fake;
    std::unique_ptr<DataCenter> dataCenter;
    std::unique_ptr<ServerCommu> serverCommu;
    std::unique_ptr<ServerEvent> serverEvent;
};

} // namespace sessiontest
