#pragma once
// The window in which the anchor logs in: an editable list of the
// remembered accounts, the password box, a verify-code row when the
// platform asks for one, the "remember password" and "auto login" options,
// the account service's links and an error row.
//
// A login starts from the button, the Return key or automatic login. The
// input is checked first (the first failing check shows its text and
// nothing is sent):
//   empty account / empty password, an account of "0", "-1", "1" or more
//   than 100 characters, a password of fewer than 6 or more than 20, an
//   empty code while the platform's verify code is shown, a remembered
//   ticket that is gone.
// A remembered account with a ticket fills the password box with a
// placeholder; while the box holds it untouched (ticket mode, cleared by
// any edit of the box) the login is a ticket login. A login unanswered
// after 6000 ms counts as failed ("8222108"); the check timer stops with
// any answer. On success the account is remembered (its ticket, never the
// password) and the window closes; on failure the platform's code picks the
// text. GUI thread only.

#include "uiwindow.h"

struct AccountInfo;
class DataCenter;
class LoginWindowExPrivate;
class QPixmap;
class ServerCommu;

class LoginWindowEx : public UIWindow {
    Q_OBJECT

public:
    // The codes of the window's own check, and the ones the platform's
    // replies carry that the window tells apart.
    static constexpr const char* kTimeoutCode = "8222108";

    explicit LoginWindowEx(QWidget* parent = nullptr);
    ~LoginWindowEx() override;

    static UIBaseWindow* creatorOfLoginWindowEx(UIBaseWindow* parent);
    // Built from its layout; null (with the builder's log line) on failure.
    static LoginWindowEx* create(QWidget* parent);

    // The session it logs in with; the login state is watched from now on.
    void init(DataCenter* dataCenter, ServerCommu* serverCommu);
    // Logs in when the remembered current account has its auto-login flag.
    void autoLogin();

    void _startToLogin();
    void _saveCurrentAccountInfo(const QString& serviceTicket);

    // The page shown: 0 the form, 1 "logining...".
    int currentPage() const;
    bool isTicketMode() const;
    bool isCheckTimerActive() const;

public slots:
    void on_loginButton_clicked();
    void on_registLabel_clicked();
    void on_switchCodelabel_clicked();
    void on_forgetPasswordlabel_clicked();
    void on_sigCurrentAccountChanged();
    void on_sigAccountInfosChanged();
    void on_checkLogin_timeout();
    void on_autoLoginCheckBox_stateChanged(bool checked);
    void on_currentIndexChanged(int index);
    void on_editTextChanged(QString text);
    // A row's delete button: that account is forgotten.
    void on_deleteButtonClicked(const QString& account);
    void on_sigLoginCacheChanged();

protected:
    void ui_setup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UI_DECLARE_PRIVATE(LoginWindowEx)
    void refreshAccounts();
    void showAccountOptions(const AccountInfo& info);
    void relayout();
    void showError(bool visible, const QString& text);
    void showVerifyCode(bool visible, const QPixmap& image);
    void showPage(int page);
    void setPasswordPlaceholder();
    void clearPassword();
    void showFailure();
    void openAccountPage(const QString& pathAndQuery);
};
