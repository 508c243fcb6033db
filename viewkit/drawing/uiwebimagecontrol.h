#pragma once
// An image control whose picture comes from an http or https address, one
// download at a time, through the program's HTTP client (Wirekit's
// HttpTransfer). No redirect is followed: a redirecting reply's body is
// taken as the picture. A download that is not done within the transfer
// time-out, a body above the size bound and a picture above the pixel bound
// fail with a log line and leave the picture shown as it was; a picture
// with a longer edge than the edge bound is scaled down while it is read
// (viewkit::tuning).

#include "uiimagecontrol.h"

class UIWebImageControlPrivate;

class VIEWKIT_EXPORT UIWebImageControl : public UIImageControl {
    Q_OBJECT
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl)

public:
    explicit UIWebImageControl(QGraphicsItem* parent = nullptr);
    ~UIWebImageControl() override;

    static UIControl* creatorOfUIWebImageControl(UIControl* parent);

    // An address without a scheme gets "http://"; the same address again
    // starts nothing; a new one cancels the running download.
    void setImageUrl(const QString& url);
    QString imageUrl() const;

    // A local picture cancels the running download.
    void setImagePath(const QString& path) override;

    // For downloads started from now on (viewkit::tuning's by default).
    void setTransferTimeoutMs(int timeoutMs);
    int transferTimeoutMs() const;

    // A picture's bytes fetched elsewhere (the application's own, bounded
    // HTTP): shown within the same bounds as a download's, the running
    // download cancelled; false, with a log line and downloadFailed, when
    // they are no picture or too large one.
    bool showPictureBytes(const QByteArray& bytes);

    static TypeElement<UIControlCreator> s_creatorUIWebImageControl;

signals:
    // The body arrived and is shown.
    void downloadDone();
    // The download failed, was too large or was no image.
    void downloadFailed(const QString& reason);

public slots:
    void on_downloadDone();

private:
    UI_DECLARE_PRIVATE(UIWebImageControl)
    void cancelDownload();
    bool showBody(const QByteArray& body, QString& reason);
    void fail(const QString& reason);
};
