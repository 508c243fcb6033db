#pragma once
// A web page in a widget (Qt WebEngine), with one way for the page to talk
// to the host: its scripts call window.external.setData(text), and
// dataArrived(text) follows. The page stays on the origin that was
// navigated to (scheme, host and port): a link, form, script or redirect
// that would take the top-level document elsewhere is refused with a log
// line. Only the top-level document may call setData; frames cannot. What
// arrives is untrusted text, handed on as it is and never interpreted
// here. The page shows no context menu, no message box and no script error
// dialog. GUI thread only.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QWebBrowserPrivate;
class QWidget;

class QWebBrowser : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded)
public:
    // The view is made at once, without parent: the caller places it.
    explicit QWebBrowser(QObject* parent = nullptr);
    ~QWebBrowser() override;

    // Loads the address (any earlier page stops).
    void navigate(const QString& url);
    QString url() const;
    // A document finished loading since the last navigation.
    bool isLoaded() const;
    QWidget* view() const;

    // Longer texts from a page are dropped.
    static constexpr int kMaxDataLength = 64 * 1024;

signals:
    void documentReady();
    void dataArrived(QString data);

private:
    friend class WebBrowserExternal;
    void receiveData(const QString& token, const QString& data);

    std::unique_ptr<QWebBrowserPrivate> m_d;
};
