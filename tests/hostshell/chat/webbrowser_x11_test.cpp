// The web page control on a real display with pages served on loopback,
// made as the application makes it: a layout names the control and the
// library that holds it (libwebbrowser.so, from the build) is loaded on
// first use. The top-level page of the origin it was sent to hands over
// text through window.external.setData; a frame of another origin cannot,
// and no way out of the origin (a link, a script, a redirect) leads the
// control to another origin's page. Without the library there is no
// control and one log line.
#include "controltestwindow.h"
#include "screenshot.h"

#include "webbrowserlibrary.h"

#include "httptestserver.h"
#include "logger.h"
#include "qtwait.h"
#include "tempdir.h"
#include "testpaths.h"
#include "typeelement.h"
#include "uicontrol.h"
#include "unicode.h"
#include "x11testmain.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::waitFor;
using viewkittest::ControlWindow;

namespace {

// The browser engine does not run on the offscreen platform. The one
// application object is made as the program makes it: the control's library
// prepares what Qt WebEngine needs of it when it loads.
const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
    options.webEngine = true;
    options.beforeTests = [] { initModuleLog(ModuleLog::Application); };
});

constexpr int kWaitMs = 30000;
const char* const kRefused = "leaving the page's origin refused";
const char* const kUnavailable = "web pages are unavailable";

// The library of the build, made by the layouts of this test program as
// the application's registration makes it from the one beside the program.
WebBrowserLibrary& builtLibrary()
{
    static WebBrowserLibrary library(kxplat::utf8ToWide(testsupport::productBinDir() + "/libwebbrowser.so"));
    return library;
}

UIControl* createFromBuiltLibrary(UIControl* parent)
{
    return builtLibrary().createControl(parent);
}

const TypeElement<UIControlCreator> s_webBrowserControl(L"WebBrowserControl", &createFromBuiltLibrary);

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

// How many lines of this program's log hold the text.
int logLines(const std::string& text)
{
    const std::string log = testsupport::readFile(moduleLogPath(ModuleLog::Application));
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

// What a page of the other origin tells of itself: whether it got the
// host's window.external (which holds the page's token) and the channel.
const char* const kSelfReport = "fetch('/away-report?external=' +"
                                " (window.external && typeof window.external.setData === 'function' ? 'yes' : 'no') +"
                                " '&channel=' + (typeof qt !== 'undefined' && qt.webChannelTransport ? 'yes' : 'no'));";

// The control in a window, with a page origin and another one on loopback.
class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(top.listen());
        ASSERT_TRUE(other.listen());
        otherOrigin = "http://127.0.0.1:" + QByteArray::number(other.port());
        top.setHandler([this](const HttpExchange& exchange) { return topPage(exchange.path()); });
        other.setHandler([](const HttpExchange& exchange) { return otherPage(exchange.path()); });
        window = std::make_unique<ControlWindow>(R"(<UIControl layout="VBox" margins="10,10,10,10">
                                                      <WebBrowserControl objectName="web" fixSize="600,300"/>
                                                    </UIControl>)",
                                                 QSize(620, 320));
        // Shown; the browser's own window may hold the input focus.
        ASSERT_NE(window->window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        web = window->find<UIControl>("web");
        ASSERT_NE(web, nullptr);
        EXPECT_STREQ(web->metaObject()->className(), "WebBrowserControl");
        EXPECT_TRUE(builtLibrary().isLoaded());
        ready = std::make_unique<QSignalSpy>(web, SIGNAL(documentReady()));
        data = std::make_unique<QSignalSpy>(web, SIGNAL(dataArrived(QString)));
    }

    HttpAnswer topPage(const QByteArray& path) const
    {
        if (path == "/top.html")
            return page("<html><body style='background:#fff6ee;font:20px sans-serif'><h2>top page</h2>"
                        "<iframe src='" + otherOrigin + "/frame.html' width='400' height='120'></iframe>"
                        "<script>window.addEventListener('load', function () {"
                        "  window.external.setData('abc');"
                        "  window.external.setData();"
                        "  window.external.setData(42);"
                        "});</script></body></html>");
        if (path == "/leave-link.html")
            return page("<html><body><a id='away' href='" + otherOrigin + "/away.html'>away</a>"
                        "<script>document.getElementById('away').click();</script></body></html>");
        if (path == "/leave-script.html")
            return page("<html><body><script>location.href = '" + otherOrigin + "/away.html';</script></body></html>");
        if (path == "/leave-redirect")
            return HttpAnswer{302, "moved", {{"Location", otherOrigin + "/away.html"}}, 0, HttpAnswer::Mode::Reply};
        return HttpAnswer{404, "", {}, 0, HttpAnswer::Mode::Reply};
    }

    static HttpAnswer otherPage(const QByteArray& path)
    {
        if (path == "/frame.html")
            return page("<html><body style='background:#e8f0ff'>a frame of another origin<script>"
                        "var report = [];"
                        "try { window.external.setData('from the frame'); report.push('own=called'); }"
                        " catch (e) { report.push('own=refused'); }"
                        "try { window.top.external.setData('through the top'); report.push('top=called'); }"
                        " catch (e) { report.push('top=refused'); }"
                        "report.push('channel=' + (typeof qt !== 'undefined' && qt.webChannelTransport ? 'yes' : 'no'));"
                        "fetch('/report?' + report.join('&'));"
                        "</script></body></html>");
        if (path == "/away.html")
            return page(QByteArray("<html><body>another origin<script>") + kSelfReport +
                        "try { window.external.setData('from elsewhere'); } catch (e) {}"
                        "</script></body></html>");
        return HttpAnswer{};
    }

    void navigate(const QString& url) { web->setProperty("url", url); }

    HttpTestServer top;
    HttpTestServer other;
    QByteArray otherOrigin;
    std::unique_ptr<ControlWindow> window;
    UIControl* web = nullptr;
    std::unique_ptr<QSignalSpy> ready;
    std::unique_ptr<QSignalSpy> data;
};

} // namespace

TEST_F(WebPageTest, OnlyTheTopPageOfTheNavigatedOriginHandsOverText)
{
    QObject* browser = web->findChild<QObject*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_STREQ(browser->metaObject()->className(), "QWebBrowser");
    QSignalSpy direct(browser, SIGNAL(dataArrived(QString)));

    const QString topUrl = top.url("/top.html");
    navigate(topUrl);
    EXPECT_EQ(web->property("url").toString(), topUrl);
    ASSERT_TRUE(waitFor([&] { return ready->count() >= 1 && data->count() >= 2; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return requested(other, "/report"); }, kWaitMs));
    testsupport::runEventsFor(500);
    // "abc", and 42 as text; the call without an argument hands over nothing.
    ASSERT_EQ(data->count(), 2);
    EXPECT_EQ(data->at(0).at(0).toString(), "abc");
    EXPECT_EQ(data->at(1).at(0).toString(), "42");
    EXPECT_EQ(direct.count(), 2);
    EXPECT_TRUE(browser->property("loaded").toBool());
    // The frame could call neither its own nor the top page's setData.
    EXPECT_EQ(queryOf(other, "/report"), "own=refused&top=refused&channel=no");

    // The view sits over the control.
    QWidget* view = nullptr;
    for (QWidget* child : window->window()->findChildren<QWidget*>()) {
        if (qstrcmp(child->metaObject()->className(), "QWebEngineView") == 0)
            view = child;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), window->window());
    EXPECT_EQ(view->geometry(), QRect(10, 10, 600, 300));
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window->window()), "webbrowser.png"));
    web->setVisible(false);
    EXPECT_FALSE(view->isVisible());
    web->setVisible(true);
    EXPECT_TRUE(view->isVisible());
}

// Each way out of the navigated origin: the page of the other origin is
// never loaded, so it gets neither the channel nor the page's token; the
// control stays usable on its origin.
class WebPageLeavingTest : public WebPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WebPageLeavingTest, AnotherOriginsPageGetsNoChannelAndNoToken)
{
    const int refusedBefore = logLines(kRefused);
    navigate(top.url(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(waitFor([&] { return logLines(kRefused) > refusedBefore || requested(other, "/away-report"); },
                        kWaitMs));
    EXPECT_FALSE(requested(other, "/away.html"));
    EXPECT_FALSE(requested(other, "/away-report")) << queryOf(other, "/away-report").constData();

    // Later, a page of the origin: it loads and hands over its text, and
    // the other origin has still seen nothing.
    navigate(top.url("/top.html"));
    ASSERT_TRUE(waitFor([&] { return data->count() >= 2 && requested(other, "/report"); }, kWaitMs));
    EXPECT_EQ(data->at(0).at(0).toString(), "abc");
    EXPECT_EQ(logLines(kRefused), refusedBefore + 1);
    EXPECT_FALSE(requested(other, "/away.html"));
}

INSTANTIATE_TEST_SUITE_P(Ways, WebPageLeavingTest,
                         ::testing::Values("/leave-link.html", "/leave-script.html", "/leave-redirect"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // "/leave-link.html" -> "link"
                             const char* way = param.param + std::strlen("/leave-");
                             return std::string(way, std::strcspn(way, "."));
                         });

// A library that is not installed, or does not load (as when Qt WebEngine
// is missing): no control however often one is asked for, one log line.
TEST(WebBrowserLibrary, UnavailableLibraryGivesNoControlAndOneLogLine)
{
    testsupport::TempDir dir;
    const std::string missing = dir.path() + "/missing/libwebbrowser.so";
    const std::string broken = dir.path() + "/libwebbrowser.so";
    testsupport::writeFile(broken, "not a library");
    for (const std::string& path : {missing, broken}) {
        WebBrowserLibrary library(kxplat::utf8ToWide(path));
        UIControl parent;
        EXPECT_EQ(library.createControl(&parent), nullptr) << path;
        EXPECT_EQ(library.createControl(&parent), nullptr) << path;
        EXPECT_FALSE(library.isLoaded());
        EXPECT_EQ(logLines(std::string(kUnavailable) + ", library = " + path), 1) << path;
        EXPECT_TRUE(parent.childItems().isEmpty());
    }
}
