#pragma once
// The web page control of layout files ("WebBrowserControl"): a browser
// view kept exactly over the control, which loads the address written to
// its property `url` and reports the end of each load (documentReady) and
// each text the page hands over through window.external.setData
// (dataArrived), both from the event loop after the page's call returned.
// See QWebBrowser for what a page may show and send. It lives in
// libwebbrowser.so, which the application loads on first use
// (WebBrowserLibrary registers the name). GUI thread only.

#include "uicontrol.h"

class QWebBrowser;

class WebBrowserControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)

public:
    explicit WebBrowserControl(QGraphicsItem* parent = nullptr);
    ~WebBrowserControl() override;

    static UIControl* creatorOfWebBrowserControl(UIControl* parent);

    QString url() const;
    void setUrl(const QString& url);
    QWebBrowser* browser() const { return m_browser; }

signals:
    void documentReady();
    void dataArrived(QString data);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void placeView();

    QWebBrowser* m_browser;
};
