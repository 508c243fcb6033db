#pragma once
// The window shown instead of the application when the platform forces an
// update: the offered version, its description and a download button that
// opens the download address in the browser.

#include "update_global.h"

#include <QWidget>

class QLabel;
class QTextEdit;
class QUrl;

class UPDATE_EXPORT VersionInfoTipWindow : public QWidget {
    Q_OBJECT

public:
    explicit VersionInfoTipWindow(QWidget* parent = nullptr);

    // Fills the version label and the description from the version record.
    void refreshVersionInfo();

    // Only web addresses are opened; anything else could start a local
    // program through the desktop's opener.
    static bool isOpenableDownloadUrl(const QUrl& url);

private slots:
    void on_downloadButton_clicked();
    void on_cancelButton_clicked();

private:
    QLabel* m_versionLabel = nullptr;
    QTextEdit* m_descriptionEdit = nullptr;
};
