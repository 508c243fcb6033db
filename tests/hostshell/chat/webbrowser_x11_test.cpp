// The web page control on a real display with pages served on loopback:
// the top-level page of the origin it was sent to hands over text through
// window.external.setData, and a frame of another origin, or a page that a
// link took to another origin, cannot.
#include "controltestwindow.h"
#include "screenshot.h"

#include "qwebbrowser.h"
#include "webbrowsercontrol.h"

#include "httptestserver.h"
#include "qtwait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::waitFor;
using viewkittest::ControlWindow;

namespace {

constexpr int kWaitMs = 30000;

HttpAnswer page(const QByteArray& html)
{
    HttpAnswer answer;
    answer.body = html;
    answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return answer;
}

bool requested(const HttpTestServer& server, const QByteArray& path)
{
    for (const HttpExchange& exchange : server.requests()) {
        if (exchange.path() == path)
            return true;
    }
    return false;
}

QByteArray queryOf(const HttpTestServer& server, const QByteArray& path)
{
    for (const HttpExchange& exchange : server.requests()) {
        if (exchange.path() == path)
            return exchange.target.mid(exchange.target.indexOf('?') + 1);
    }
    return QByteArray();
}

} // namespace

TEST(WebBrowserControl, OnlyTheTopPageOfTheNavigatedOriginHandsOverText)
{
    HttpTestServer top;
    HttpTestServer other;
    ASSERT_TRUE(top.listen());
    ASSERT_TRUE(other.listen());
    const QByteArray otherOrigin = "http://127.0.0.1:" + QByteArray::number(other.port());
    top.setHandler([&](const HttpExchange& exchange) {
        if (exchange.path() == "/top.html")
            return page("<html><body style='background:#fff6ee;font:20px sans-serif'><h2>top page</h2>"
                        "<iframe src='" + otherOrigin + "/frame.html' width='400' height='120'></iframe>"
                        "<script>window.addEventListener('load', function () {"
                        "  window.external.setData('abc');"
                        "  window.external.setData();"
                        "  window.external.setData(42);"
                        "});</script></body></html>");
        if (exchange.path() == "/leave.html")
            return page("<html><body><script>location.href = '" + otherOrigin + "/away.html';</script></body></html>");
        return HttpAnswer{404, "", {}, 0, HttpAnswer::Mode::Reply};
    });
    other.setHandler([&](const HttpExchange& exchange) {
        if (exchange.path() == "/frame.html")
            return page("<html><body style='background:#e8f0ff'>a frame of another origin<script>"
                        "var report = [];"
                        "try { window.external.setData('from the frame'); report.push('own=called'); }"
                        " catch (e) { report.push('own=refused'); }"
                        "try { window.top.external.setData('through the top'); report.push('top=called'); }"
                        " catch (e) { report.push('top=refused'); }"
                        "report.push('channel=' + (typeof qt !== 'undefined' && qt.webChannelTransport ? 'yes' : 'no'));"
                        "fetch('/report?' + report.join('&'));"
                        "</script></body></html>");
        if (exchange.path() == "/away.html")
            return page("<html><body>another origin<script>"
                        "window.external.setData('from elsewhere');"
                        "fetch('/away-report');"
                        "</script></body></html>");
        return HttpAnswer{};
    });

    ControlWindow window(R"(<UIControl layout="VBox" margins="10,10,10,10">
                              <WebBrowserControl objectName="web" fixSize="600,300"/>
                            </UIControl>)",
                         QSize(620, 320));
    // Shown; the browser's own window may hold the input focus.
    ASSERT_NE(window.window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    auto* web = window.find<WebBrowserControl>("web");
    ASSERT_NE(web, nullptr);
    QSignalSpy ready(web, &WebBrowserControl::documentReady);
    QSignalSpy data(web, &WebBrowserControl::dataArrived);
    QSignalSpy direct(web->browser(), &QWebBrowser::dataArrived);

    const QString topUrl = top.url("/top.html");
    web->setProperty("url", topUrl);
    EXPECT_EQ(web->property("url").toString(), topUrl);
    ASSERT_TRUE(waitFor([&] { return ready.count() >= 1 && data.count() >= 2; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return requested(other, "/report"); }, kWaitMs));
    testsupport::runEventsFor(500);
    // "abc", and 42 as text; the call without an argument hands over nothing.
    ASSERT_EQ(data.count(), 2);
    EXPECT_EQ(data.at(0).at(0).toString(), "abc");
    EXPECT_EQ(data.at(1).at(0).toString(), "42");
    EXPECT_EQ(direct.count(), 2);
    EXPECT_TRUE(web->browser()->isLoaded());
    // The frame could call neither its own nor the top page's setData.
    EXPECT_EQ(queryOf(other, "/report"), "own=refused&top=refused&channel=no");

    // The view sits over the control.
    QWidget* view = web->browser()->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), window.window());
    EXPECT_EQ(view->geometry(), QRect(10, 10, 600, 300));
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window.window()), "webbrowser.png"));
    web->setVisible(false);
    EXPECT_FALSE(view->isVisible());
    web->setVisible(true);

    // A page that a link took to another origin hands over nothing.
    web->setProperty("url", top.url("/leave.html"));
    ASSERT_TRUE(waitFor([&] { return requested(other, "/away-report"); }, kWaitMs));
    testsupport::runEventsFor(500);
    EXPECT_EQ(data.count(), 2);
}
