/*
 * Keeps a page's view in step with a graphics item. The browser object loads the page, while the
 * item's own changes steer the view: a new scene joins it again, and a change of size, position or
 * visibility places it again. Signals from the browser go out as the control's own, one turn of
 * the event loop later.
 */
#include "webbrowsercontrol.h"

#include "qwebbrowser.h"

#include "hostedwidget.h"

#include <QWidget>

WebBrowserControl::WebBrowserControl(QGraphicsItem* parent)
    : UIControl(parent)
    , m_browser(new QWebBrowser(this))
{
    // Qt reports ItemScenePositionHasChanged only to items with this flag. itemChange() needs it
    // to move the view when a parent item moves and this item's own position stays the same.
    setFlag(ItemSendsScenePositionChanges);
    // Queued: receivers never run inside the page's call.
    connect(m_browser, &QWebBrowser::documentReady, this, &WebBrowserControl::documentReady, Qt::QueuedConnection);
    connect(m_browser, &QWebBrowser::dataArrived, this, &WebBrowserControl::dataArrived, Qt::QueuedConnection);
    hostedwidget::joinView(this, m_browser->view());
}

WebBrowserControl::~WebBrowserControl() = default;

UIControl* WebBrowserControl::creatorOfWebBrowserControl(UIControl* parent)
{
    return new WebBrowserControl(parent);
}

QString WebBrowserControl::url() const
{
    return m_browser->url();
}

void WebBrowserControl::setUrl(const QString& url)
{
    m_browser->navigate(url);
}

void WebBrowserControl::placeView()
{
    hostedwidget::place(this, m_browser->view());
}

void WebBrowserControl::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    UIControl::resizeEvent(event);
    placeView();
}

QVariant WebBrowserControl::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemVisibleHasChanged:
    case ItemScenePositionHasChanged:
        placeView();
        break;
    // The constructor's join may have run before the item was in any scene, so it is repeated for
    // each scene the item enters or leaves.
    case ItemSceneHasChanged:
        hostedwidget::joinView(this, m_browser->view());
        break;
    default:
        break;
    }
    return UIControl::itemChange(change, value);
}
