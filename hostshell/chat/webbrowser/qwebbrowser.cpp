#include "qwebbrowser.h"

#include "logger.h"

#include <QFile>
#include <QPointer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QString kHostObject = QStringLiteral("velvaneHost");
const QString kScriptName = QStringLiteral("velvane-external");
const QString kChannelScript = QStringLiteral(":/qtwebchannel/qwebchannel.js");

// Scheme, host and port: what a document must share with the address that
// was navigated to.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.isValid() && b.isValid() && a.scheme() == b.scheme() && a.host() == b.host()
        && a.port(-1) == b.port(-1);
}

// The page's window.external in the top-level document: the web channel
// client, kept inside a closure with the token of this navigation, so the
// page only ever sees setData.
QString externalScript(const QString& channelSource, const QString& token)
{
    return QStringLiteral(R"JS((function () {
    if (window.top !== window || typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
%1
    var token = '%2';
    var host = null;
    var waiting = [];
    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.%3;
        waiting.forEach(function (text) { host.setData(token, text); });
        waiting = [];
    });
    var external = Object.freeze({
        setData: function (data) {
            if (arguments.length < 1)
                return;
            var text = String(data);
            if (host)
                host.setData(token, text);
            else
                waiting.push(text);
        }
    });
    try {
        Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
    } catch (e) {
        window.external = external;
    }
})();)JS")
        .arg(channelSource, token, kHostObject);
}

// The address without path, query, fragment and user: what a log line
// may say of a page.
QByteArray originText(const QUrl& url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString()
        .toUtf8();
}

// A page that holds only documents of the origin it was sent to, so that
// no other site's document ever gets the web channel and the injected
// script with its token: a link, a form, a script or a redirect that leads
// the top-level document elsewhere is refused (frames inside a page load,
// but get neither). It shows nothing of its own: no message boxes, no
// console.
class BoundPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    void bindTo(const QUrl& url) { m_bound = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || sameOrigin(url, m_bound))
            return true;
        logWarning("QWebBrowser::acceptNavigationRequest leaving the page's origin refused, origin = %s, to = %s",
                   originText(m_bound).constData(), originText(url).constData());
        return false;
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QUrl m_bound;
};

} // namespace

// What page scripts reach through the web channel.
class WebBrowserExternal : public QObject {
    Q_OBJECT
public:
    explicit WebBrowserExternal(QWebBrowser* browser)
        : QObject(browser)
        , m_browser(browser)
    {
    }

public slots:
    void setData(const QString& token, const QString& data) { m_browser->receiveData(token, data); }

private:
    QWebBrowser* m_browser;
};

class QWebBrowserPrivate {
public:
    // The view may become a child of a window, which then deletes it.
    QPointer<QWebEngineView> view;
    QPointer<BoundPage> page;  // child of the view
    QWebChannel* channel = nullptr;
    QString channelSource;
    QString url;
    QUrl navigated;
    QString token;
    bool loaded = false;
};

QWebBrowser::QWebBrowser(QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<QWebBrowserPrivate>())
{
    QWebBrowserPrivate* d = m_d.get();
    d->view = new QWebEngineView;
    d->view->setContextMenuPolicy(Qt::NoContextMenu);
    d->page = new BoundPage(d->view);
    d->view->setPage(d->page);
    d->page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    d->channel = new QWebChannel(this);
    d->channel->registerObject(kHostObject, new WebBrowserExternal(this));
    d->page->setWebChannel(d->channel);

    QFile source(kChannelScript);
    if (source.open(QIODevice::ReadOnly))
        d->channelSource = QString::fromUtf8(source.readAll());
    else
        logError("QWebBrowser::QWebBrowser %s is missing: pages cannot call setData",
                 kChannelScript.toUtf8().constData());

    connect(d->page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_d->loaded = true;
        Q_EMIT documentReady();
    });
}

QWebBrowser::~QWebBrowser()
{
    delete m_d->view.data();
}

void QWebBrowser::navigate(const QString& url)
{
    QWebBrowserPrivate* d = m_d.get();
    d->loaded = false;
    d->url = url;
    d->navigated = QUrl(url);
    // A new token for every navigation: what an earlier page learnt is void.
    d->token = QUuid::createUuid().toString(QUuid::Id128);
    if (!d->page)
        return;
    d->page->bindTo(d->navigated);
    QWebEngineScriptCollection& scripts = d->page->scripts();
    for (const QWebEngineScript& old : scripts.find(kScriptName))
        scripts.remove(old);
    if (!d->channelSource.isEmpty()) {
        QWebEngineScript script;
        script.setName(kScriptName);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(externalScript(d->channelSource, d->token));
        scripts.insert(script);
    }
    d->page->setUrl(d->navigated);
}

QString QWebBrowser::url() const
{
    return m_d->url;
}

bool QWebBrowser::isLoaded() const
{
    return m_d->loaded;
}

QWidget* QWebBrowser::view() const
{
    return m_d->view.data();
}

void QWebBrowser::receiveData(const QString& token, const QString& data)
{
    const QWebBrowserPrivate* d = m_d.get();
    if (d->token.isEmpty() || token != d->token) {
        logWarning("QWebBrowser::receiveData data without this page's token dropped");
        return;
    }
    if (!d->page || !sameOrigin(d->page->url(), d->navigated)) {
        logWarning("QWebBrowser::receiveData data from another origin dropped, origin = %s",
                   originText(d->page ? d->page->url() : QUrl()).constData());
        return;
    }
    if (data.size() > kMaxDataLength) {
        logWarning("QWebBrowser::receiveData %lld characters dropped: more than %d",
                   static_cast<long long>(data.size()), kMaxDataLength);
        return;
    }
    Q_EMIT dataArrived(data);
}

#include "qwebbrowser.moc"
