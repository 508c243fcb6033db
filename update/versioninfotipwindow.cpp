/*
 * Lays out a small fixed window, fills it from the version record and sends the user's click on to
 * the desktop's browser. The constructor puts in placeholders only, so refreshVersionInfo() has to
 * run before the window is shown. The click handler reads the address from the record at that
 * moment, checks it with isOpenableDownloadUrl() and closes the window whatever the result.
 */
#include "versioninfotipwindow.h"

#include "logger.h"
#include "versioninfo.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

namespace {

// The child widgets stand at fixed coordinates within this size, so a change here means moving
// them as well. The separators, for example, start at 12 and are 386 wide, which leaves 12 on the
// right of 410.
constexpr int kWindowWidth = 410;
constexpr int kWindowHeight = 280;

QWidget* makeSeparator(QWidget* parent, const QColor& colour, int y)
{
    // The parent owns the line and deletes it; callers keep the pointer only to name it.
    auto* line = new QWidget(parent);
    line->setGeometry(12, y, 386, 1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    // A plain child widget does not paint its background by itself; without this the palette
    // colour would not show.
    line->setAutoFillBackground(true);
    return line;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

VersionInfoTipWindow::VersionInfoTipWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(tr("update tips"));
    // Set in the constructor so that width() and height() are already right when the caller
    // centres the window before showing it.
    setFixedSize(kWindowWidth, kWindowHeight);

    QLabel* icon = makeLabel(this, QString(), QRect(10, 20, 96, 96), "iconLabel");
    icon->setPixmap(QPixmap(QStringLiteral(":/theme/app_icon_96.png")));
    makeLabel(this, tr("current version is deserted"), QRect(120, 20, 260, 14), "desertedLabel");
    // Shows "null" until refreshVersionInfo() puts in the offered version.
    m_versionLabel = makeLabel(this, tr("new version:%1").arg(QStringLiteral("null")), QRect(120, 38, 260, 14),
                               "versionLabel");
    makeLabel(this, tr("update:"), QRect(120, 62, 260, 14), "updateLabel");

    m_descriptionEdit = new QTextEdit(this);
    m_descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    m_descriptionEdit->setGeometry(120, 82, 260, 134);
    m_descriptionEdit->setReadOnly(true);
    m_descriptionEdit->setContextMenuPolicy(Qt::NoContextMenu);

    // A grey line with a white one directly below it, at 235 and 236, gives an engraved edge above
    // the button row.
    makeSeparator(this, QColor(160, 160, 160), 235)->setObjectName(QStringLiteral("darkSeparator"));
    makeSeparator(this, Qt::white, 236)->setObjectName(QStringLiteral("lightSeparator"));

    auto* download = new QPushButton(tr("download"), this);
    download->setObjectName(QStringLiteral("downloadButton"));
    download->setGeometry(310, 244, 80, 26);
    connect(download, &QPushButton::clicked, this, &VersionInfoTipWindow::on_downloadButton_clicked);
}

void VersionInfoTipWindow::refreshVersionInfo()
{
    const VersionInfo info = currentVersionInfo();
    m_versionLabel->setText(tr("new version:%1").arg(info.new_version_code));
    // Empty parts are kept, so "a||b" shows a blank line between its two lines.
    const QStringList lines = info.new_version_description.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    // Set as plain text, so markup in the description appears as characters and is not rendered.
    m_descriptionEdit->setPlainText(lines.join(QLatin1Char('\n')));
}

bool VersionInfoTipWindow::isOpenableDownloadUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void VersionInfoTipWindow::on_downloadButton_clicked()
{
    const QString address = currentVersionInfo().new_version_url;
    const QUrl url(address);
    if (isOpenableDownloadUrl(url)) {
        QDesktopServices::openUrl(url);
    } else {
        // An empty address ends here as well. The log gets the scheme, not the address.
        logInfo("VersionInfoTipWindow::on_downloadButton_clicked refused url, scheme = %s",
                url.scheme().toUtf8().constData());
    }
    // With the application set to quit on its last window closed, this also ends the event loop.
    close();
}

void VersionInfoTipWindow::on_cancelButton_clicked()
{
    close();
}
