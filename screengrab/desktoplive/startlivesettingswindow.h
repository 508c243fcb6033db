#pragma once
// The first window of a desktop live: a screen region or one window of
// another program (listed by a window search of its own), the live title
// and the game. OK asks its manager to have the platform check them; once
// the platform accepts, the window remembers title and game, hides, and
// shortly after lets the manager set up the capture. Closing it cancels the
// desktop live.

#include "basethemewindow.h"

#include <QtGui/qwindowdefs.h>

#include <memory>

class DEngineMgr;
class QListWidget;
class QListWidgetItem;
class StartLiveSettingsWindowPrivate;
class WindowSearch;

class StartLiveSettingsWindow : public BaseThemeWindow {
    Q_OBJECT

public:
    enum Mode { RegionMode = 0, WindowMode = 1 };

    explicit StartLiveSettingsWindow(QWidget* parent = nullptr);
    ~StartLiveSettingsWindow() override;

    static UIBaseWindow* creatorOfStartLiveSettingsWindow(UIBaseWindow* parent);

    // Once, right after the window was built: title, games and the search.
    void init(DEngineMgr* manager);
    // A fresh list of windows (the old entries go).
    void restartWindowSearch();
    // A KxVelvane::LiveInfoResult; other codes are ignored.
    void onSetLiveInfoResult(int code);
    // Off: closing emits no cancel (the manager closes it itself).
    void setNotifyOnClose(bool notify);

    int mode() const;
    WId selectedWindow() const;
    QListWidget* windowList() const;
    WindowSearch* windowSearch() const;
    // The error line and whether it shows.
    QString errorText() const;
    bool isErrorShown() const;

signals:
    // OK with a title (trimmed, not empty) and, in window mode, a window.
    void sigRequestSetLiveInfo(const QString& title, unsigned int gameId);
    // Closed while it tells of its close (setNotifyOnClose).
    void sigSetLiveInfoCancel();

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_regionSelBtn_stateChanged(bool isSelected);
    void on_windowSelBtn_stateChanged(bool isSelected);
    void on_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_gameNameComboBox_currentIndexChanged(int index);
    void on_prepareStartDesktopLive();

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onWindowFound(quint64 window, const QString& text);
    // The empty-title error goes once a title is typed.
    void onTitleChanged();

private:
    void showError(const QString& text);
    void placeWindowList();
    void resetChoice();
    unsigned int currentGameId() const;

    std::unique_ptr<StartLiveSettingsWindowPrivate> m_d;
};
