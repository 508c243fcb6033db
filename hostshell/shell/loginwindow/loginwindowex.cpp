/*
 * Runs the login form: it collects the account, password and verify code, checks them, sends one
 * request through ServerCommu and shows how it ended. The outcome is read from DataCenter's login
 * cache, whose change signal leads to on_sigLoginCacheChanged(); the window's own time-out writes
 * a failure into that same cache, so answers and time-outs take one path. Remembered accounts live
 * in AccountInfoManager, and its two signals rebuild the form through refreshAccounts(). The
 * controls come from the layout in ui_setup(), and init() has to supply the session before a login
 * can start.
 */
#include "loginwindowex.h"

#include "accountlistviewitem.h"
#include "shelltuning.h"

#include "accountinfomanager.h"
#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"

#include "logger.h"
#include "uibuttoncontrol.h"
#include "uicheckboxcontrol.h"
#include "uichildlookup.h"
#include "uicomboboxcontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uistackedcontrol.h"
#include "uiwindow_p.h"
#include "xmluibuilder.h"

#include <QDesktopServices>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTimer>
#include <QUrl>

namespace {

const QString kLayout = QStringLiteral(":/layout/loginwindowex.xml");

// Stands for the remembered ticket in the password box (shown masked).
const QString kTicketPlaceholder = QStringLiteral("*#!&~^%$");

constexpr int kWindowWidth = 412;
// The height with neither optional row. The code row adds 48 and the error row 18, so with both
// shown relayout() sets 348 + 48 + 18 = 414.
constexpr int kBaseHeight = 348;
constexpr int kCodeRowHeight = 40;
// The row's 40 plus the 8 of spacing that relayout() gives it while it is shown.
constexpr int kCodeRowGrowth = 48;
constexpr int kErrorRowHeight = 30;
constexpr int kErrorRowGrowth = 18;
constexpr int kRowSpacing = 8;
constexpr int kInputRowHeight = 41;
// One less than the row height: the account row covers 0 to 41 and the password row starts at 40,
// so the two overlap by one unit.
constexpr int kPasswordRowTop = 40;

// Page numbers of contentStackedControl; they have to match the order of the pages in the layout.
constexpr int kFormPage = 0;
constexpr int kLoggingInPage = 1;

constexpr int kMaxAccountLength = 100;
// Limits what the account editor takes. kMaxAccountLength is the separate, looser check at login,
// which also covers an account read from the combo box when it has no editor.
constexpr int kMaxAccountInput = 30;
// The ticket placeholder goes through this length check as well. Its 8 characters lie within 6 to
// 20; a placeholder outside that range would stop every ticket login.
constexpr int kMinPasswordLength = 6;
constexpr int kMaxPasswordLength = 20;

// Reply codes the window tells apart.
const QString kNeedVerifyCode = QStringLiteral("52000");
const QString kWrongVerifyCode = QStringLiteral("50058");
const QString kAccountLocked = QStringLiteral("52003");
const QString kWrongPassword = QStringLiteral("50065");

// Types 1 to 5 have a text of their own; any other number is put into the general text, so 7 ends
// up as its error code.
QString lockText(int permitType)
{
    switch (permitType) {
    case 1:
        return LoginWindowEx::tr("over due locked error");
    case 2:
        return LoginWindowEx::tr("black list locked error");
    case 3:
        return LoginWindowEx::tr("system locked error");
    case 4:
        return LoginWindowEx::tr("safety locked error");
    case 5:
        return LoginWindowEx::tr("user locked error");
    default:
        return LoginWindowEx::tr("locked error, error code:%1").arg(permitType);
    }
}

// What a failed login shows, by the reply's code.
struct Failure {
    // failureFor() fills these by position, so the order of the fields matters: {text, true} asks
    // for the verify code, {text, false, true} clears the password.
    QString text;
    bool verifyCode = false;    // the row with the platform's image
    bool clearPassword = false;
};

Failure failureFor(const LoginCache& cache)
{
    const QString& code = cache.errorCode;
    if (code == kNeedVerifyCode)
        return {LoginWindowEx::tr("please input verify code"), true};
    if (code == kWrongVerifyCode)
        return {LoginWindowEx::tr("verify code is wrong"), true};
    // The one code for which permitType is read: it picks the reason for the lock.
    if (code == kAccountLocked)
        return {lockText(cache.permitType)};
    if (code == kWrongPassword)
        return {LoginWindowEx::tr(" passport or password error")};
    if (code == QLatin1String(LoginWindowEx::kTimeoutCode))
        return {LoginWindowEx::tr("login in time out ,please try again")};
    // Not sent at all: the install folder's config.ini names no usable test
    // server. The account and password are not at fault.
    if (code == QLatin1String(LoginCache::kNoEndpointCode))
        return {LoginWindowEx::tr("the test server in config.ini is not usable")};
    // Any code not matched above lands here, and its number is shown to the user. This is also the
    // one result that clears the password box; the others leave its content for another try.
    return {LoginWindowEx::tr("login failed, error code :%1").arg(code), false, true};
}

// Both parts are needed: the image for the user to read, and the id because _startToLogin() sends
// it along with the typed code.
bool hasVerifyCode(const LoginCache& cache)
{
    return !cache.captchaId.isEmpty() && !cache.captchaImage.isNull();
}

} // namespace

// The window's state. The control pointers stay null until ui_setup() has looked them up, and a
// lookup can still leave one null, so code that may run on an incomplete window tests complete
// first. ticketMode has to change together with the password box; setPasswordPlaceholder() and
// clearPassword() keep the two in step.
class LoginWindowExPrivate : public UIWindowPrivate {
public:
    UIControl* editFrameControl = nullptr;
    UIControl* passportContentControl = nullptr;
    UIControl* passwordContentControl = nullptr;
    UILineEditControl* passwordLineEdit = nullptr;
    UIComboBoxControl* passportComboBox = nullptr;
    UIStackedControl* contentStackedControl = nullptr;
    UICheckBoxControl* rememberPasswordCheckBox = nullptr;
    UICheckBoxControl* autoLoginCheckBox = nullptr;
    UIImageControl* verifyCodeImageControl = nullptr;
    UILineEditControl* codeLineEdit = nullptr;
    UIControl* codeControl = nullptr;
    UIControl* errorFrameControl = nullptr;
    UILabelControl* errorLabelControl = nullptr;
    UIButtonControl* loginButton = nullptr;

    AccountInfoManager* accounts = nullptr;  // a child of the window
    QTimer* checkTimer = nullptr;            // a child of the window
    // Both are set by init() and null before it; _startToLogin() returns early without them. The
    // window uses them but does not delete them.
    DataCenter* dataCenter = nullptr;
    ServerCommu* serverCommu = nullptr;
    // The password box holds the placeholder of the remembered ticket.
    bool ticketMode = false;
    // The layout held every control the window works with.
    bool complete = false;
};

LoginWindowEx::LoginWindowEx(QWidget* parent) : UIWindow(*new LoginWindowExPrivate, parent)
{
    LoginWindowExPrivate* d = d_func();
    d->accounts = new AccountInfoManager(this);
    d->checkTimer = new QTimer(this);
    // Single shot: one started login gives at most one time-out.
    d->checkTimer->setSingleShot(true);
    d->checkTimer->setInterval(shell::tuning::kLoginCheckMs);
    connect(d->checkTimer, &QTimer::timeout, this, &LoginWindowEx::on_checkLogin_timeout);
    // The manager's signals are connected before the layout is loaded. One that comes that early
    // does no harm, since refreshAccounts() returns while complete is false.
    connect(d->accounts, &AccountInfoManager::sigCurrentAccountChanged, this,
            &LoginWindowEx::on_sigCurrentAccountChanged);
    connect(d->accounts, &AccountInfoManager::sigAccountInfosChanged, this,
            &LoginWindowEx::on_sigAccountInfosChanged);
}

LoginWindowEx::~LoginWindowEx() = default;

UIBaseWindow* LoginWindowEx::creatorOfLoginWindowEx(UIBaseWindow* parent)
{
    return new LoginWindowEx(parent);
}

// The builder can return null, a window of another class, or a login window that lacks a required
// control. The last two are deleted here, so the caller gets either a usable window or null and
// has nothing to clean up.
LoginWindowEx* LoginWindowEx::create(QWidget* parent)
{
    UIBaseWindow* window = XmlUIBuilder::createFromFile(kLayout, qobject_cast<UIBaseWindow*>(parent));
    auto* login = qobject_cast<LoginWindowEx*>(window);
    if (!login || !login->d_func()->complete) {
        delete window;
        return nullptr;
    }
    return login;
}

// Call it once, before any login: each call adds another connection, and a second one would make
// on_sigLoginCacheChanged() run twice for each change.
void LoginWindowEx::init(DataCenter* dataCenter, ServerCommu* serverCommu)
{
    LoginWindowExPrivate* d = d_func();
    d->dataCenter = dataCenter;
    d->serverCommu = serverCommu;
    connect(dataCenter, &DataCenter::sigLoginCacheChanged, this, &LoginWindowEx::on_sigLoginCacheChanged);
}

// Works in a fixed order: look up the controls, stop if one is missing, connect the signals, set
// up the editors, and fill in the accounts last.
void LoginWindowEx::ui_setup()
{
    UIWindow::ui_setup();
    LoginWindowExPrivate* d = d_func();
    // The title bar shows the layout's (translated) window title.
    setTitleText(windowTitle());

    d->editFrameControl = findRequiredChild<UIControl>(this, QStringLiteral("editFrameControl"));
    d->passportContentControl = findRequiredChild<UIControl>(this, QStringLiteral("passportContentControl"));
    d->passwordContentControl = findRequiredChild<UIControl>(this, QStringLiteral("passwordContentControl"));
    d->passwordLineEdit = findRequiredChild<UILineEditControl>(this, QStringLiteral("passwordLineEdit"));
    d->passportComboBox = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("passportComboBox"));
    d->contentStackedControl = findRequiredChild<UIStackedControl>(this, QStringLiteral("contentStackedControl"));
    d->rememberPasswordCheckBox =
        findRequiredChild<UICheckBoxControl>(this, QStringLiteral("rememberPasswordCheckBox"));
    d->autoLoginCheckBox = findRequiredChild<UICheckBoxControl>(this, QStringLiteral("autoLoginCheckBox"));
    d->verifyCodeImageControl = findRequiredChild<UIImageControl>(this, QStringLiteral("verifyCodeImageControl"));
    d->codeLineEdit = findRequiredChild<UILineEditControl>(this, QStringLiteral("codeLineEdit"));
    d->codeControl = findRequiredChild<UIControl>(this, QStringLiteral("codeControl"));
    d->errorFrameControl = findRequiredChild<UIControl>(this, QStringLiteral("errorFrameControl"));
    d->errorLabelControl = findRequiredChild<UILabelControl>(this, QStringLiteral("errorLabelControl"));
    d->loginButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("loginButton"));
    if (!d->editFrameControl || !d->passportContentControl || !d->passwordContentControl || !d->passwordLineEdit ||
        !d->passportComboBox || !d->contentStackedControl || !d->rememberPasswordCheckBox || !d->autoLoginCheckBox ||
        !d->verifyCodeImageControl || !d->codeLineEdit || !d->codeControl || !d->errorFrameControl ||
        !d->errorLabelControl || !d->loginButton) {
        // Its lookup named it; the window stays without its controls' wiring.
        return;
    }
    // Has to be set before refreshAccounts() at the end, which does nothing while it is false;
    // create() also reads it to decide whether to keep the window.
    d->complete = true;

    // Skips a null label, so a label the layout lacks costs only its own click and not the window.
    const auto connectLabel = [this](UILabelControl* label, void (LoginWindowEx::*slot)()) {
        if (label)
            connect(label, &UILabelControl::clicked, this, slot);
    };
    connectLabel(findRequiredChild<UILabelControl>(this, QStringLiteral("switchCodelabel")),
                 &LoginWindowEx::on_switchCodelabel_clicked);
    // The links to the platform's pages may be left out of the layout.
    connectLabel(findOptionalChild<UILabelControl>(this, QStringLiteral("registLabel")),
                 &LoginWindowEx::on_registLabel_clicked);
    connectLabel(findOptionalChild<UILabelControl>(this, QStringLiteral("forgetPasswordlabel")),
                 &LoginWindowEx::on_forgetPasswordlabel_clicked);
    connect(d->loginButton, &UIButtonControl::clicked, this, &LoginWindowEx::on_loginButton_clicked);
    connect(d->autoLoginCheckBox, &UICheckBoxControl::stateChanged, this,
            &LoginWindowEx::on_autoLoginCheckBox_stateChanged);
    // These are connected before the list is first filled, so both handlers can already run during
    // refreshAccounts() below.
    connect(d->passportComboBox, &UIComboBoxControl::currentIndexChanged, this,
            &LoginWindowEx::on_currentIndexChanged);
    connect(d->passportComboBox, &UIComboBoxControl::editTextChanged, this, &LoginWindowEx::on_editTextChanged);

    d->passwordLineEdit->realWidget()->setEchoMode(QLineEdit::Password);
    d->passwordLineEdit->setDefaultContextMenuEnable(false);
    d->passwordLineEdit->setMaxLength(kMaxPasswordLength);
    // Any edit of the box ends ticket mode: what it holds is typed now.
    connect(d->passwordLineEdit, &UILineEditControl::textEdited, this, [d] { d->ticketMode = false; });

    // The account and password rows are placed by hand in eventFilter() whenever this frame is
    // resized.
    d->editFrameControl->installEventFilter(this);
    showPage(kFormPage);
    d->passportComboBox->addItemPrototype(new AccountListViewItem(this));

    // Null when the combo box has no editor; the limit, the first focus and the tab order are then
    // left out.
    if (UILineEditControl* account = d->passportComboBox->realLineEdit()) {
        account->setMaxLength(kMaxAccountInput);
        account->setFocus();
        // Tab goes from the account to the password: between the editors'
        // items in the window's scene.
        QGraphicsProxyWidget* from = account->realWidget()->graphicsProxyWidget();
        QGraphicsProxyWidget* to = d->passwordLineEdit->realWidget()->graphicsProxyWidget();
        if (from && to)
            QGraphicsWidget::setTabOrder(from, to);
    }
    refreshAccounts();
}

// Stretches both input rows to the frame's new width. A width of 300 gives the account row (0, 0,
// 300, 41) and the password row (0, 40, 300, 41). The event still goes on to the base class, so
// the frame handles its own resize too.
bool LoginWindowEx::eventFilter(QObject* watched, QEvent* event)
{
    LoginWindowExPrivate* d = d_func();
    if (watched == d->editFrameControl && event->type() == QEvent::GraphicsSceneResize) {
        const qreal width = d->editFrameControl->size().width();
        d->passportContentControl->setGeometry(QRectF(0, 0, width, kInputRowHeight));
        d->passwordContentControl->setGeometry(QRectF(0, kPasswordRowTop, width, kInputRowHeight));
    }
    return UIWindow::eventFilter(watched, event);
}

void LoginWindowEx::keyPressEvent(QKeyEvent* event)
{
    // Return only: the keypad's Enter is left to the view.
    if (event->key() == Qt::Key_Return) {
        event->accept();
        _startToLogin();
        return;
    }
    UIWindow::keyPressEvent(event);
}

// --- The form --------------------------------------------------------------------

void LoginWindowEx::showPage(int page)
{
    if (UIStackedControl* stack = d_func()->contentStackedControl)
        stack->setCurrentIndex(page);
}

int LoginWindowEx::currentPage() const
{
    const UIStackedControl* stack = d_func()->contentStackedControl;
    // -1 when the layout had no stack, which matches neither page.
    return stack ? stack->currentIndex() : -1;
}

bool LoginWindowEx::isTicketMode() const
{
    return d_func()->ticketMode;
}

bool LoginWindowEx::isCheckTimerActive() const
{
    return d_func()->checkTimer->isActive();
}

void LoginWindowEx::setPasswordPlaceholder()
{
    LoginWindowExPrivate* d = d_func();
    d->passwordLineEdit->setText(kTicketPlaceholder);
    // Set after the text, so that the box ends in ticket mode whatever the change of text sets
    // off.
    d->ticketMode = true;
}

void LoginWindowEx::clearPassword()
{
    LoginWindowExPrivate* d = d_func();
    d->passwordLineEdit->clear();
    d->ticketMode = false;
}

// Fits the window to the rows now shown, so visibility has to be set before the call, as
// showError() and showVerifyCode() do. A hidden row gets height and spacing 0 to take no room in
// the layout. With the code row alone the height is 348 + 48 = 396, with the error row alone 348 +
// 18 = 366.
void LoginWindowEx::relayout()
{
    LoginWindowExPrivate* d = d_func();
    int height = kBaseHeight;
    const bool codeShown = d->codeControl->isVisible();
    d->codeControl->setFixHeight(codeShown ? kCodeRowHeight : 0);
    d->codeControl->setItemSpacing(codeShown ? kRowSpacing : 0);
    if (codeShown)
        height += kCodeRowGrowth;
    const bool errorShown = d->errorFrameControl->isVisible();
    d->loginButton->setItemSpacing(errorShown ? kRowSpacing : 0);
    d->errorFrameControl->setFixHeight(errorShown ? kErrorRowHeight : 0);
    if (errorShown)
        height += kErrorRowGrowth;
    setFixSize(QSize(kWindowWidth, height));
}

void LoginWindowEx::showError(bool visible, const QString& text)
{
    LoginWindowExPrivate* d = d_func();
    d->errorLabelControl->setText(text);
    d->errorFrameControl->setVisible(visible);
    relayout();
}

void LoginWindowEx::showVerifyCode(bool visible, const QPixmap& image)
{
    LoginWindowExPrivate* d = d_func();
    d->codeControl->setVisible(visible);
    d->verifyCodeImageControl->setPixmap(visible ? image : QPixmap());
    relayout();
}

// Rebuilds the list from AccountInfoManager, selects the current account and then sets the options
// that go with it. It runs for each signal of the manager, also while the user is typing, hence
// the care for the cursor below.
void LoginWindowEx::refreshAccounts()
{
    LoginWindowExPrivate* d = d_func();
    if (!d->complete)
        return;
    QStandardItemModel* model = d->passportComboBox->model();
    if (!model) {
        model = new QStandardItemModel;
        d->passportComboBox->setModel(model);
    }
    model->clear();
    const QString current = d->accounts->currentAccount();
    int currentRow = -1;
    for (const AccountInfo& info : d->accounts->accountList()) {
        // If a name were listed twice, the first row would be the one selected. The row count is
        // read before the append, so it is the index this account is about to get.
        if (info.account == current && currentRow < 0)
            currentRow = model->rowCount();
        model->appendRow(new QStandardItem(info.account));
    }
    UILineEditControl* edit = d->passportComboBox->realLineEdit();
    if (currentRow >= 0) {
        // A name being typed keeps its cursor where the typing is.
        const QString typed = edit ? edit->text() : QString();
        const int cursor = edit ? edit->realWidget()->cursorPosition() : 0;
        d->passportComboBox->setCurrentIndex(currentRow);
        // Only when the selection left the text as it was: in a different name the old cursor
        // position means nothing.
        if (edit && edit->text() == typed)
            edit->realWidget()->setCursorPosition(cursor);
    } else if (edit) {
        edit->setText(QString());
    }
    // Comes last because changing the selection or the text above can run on_editTextChanged(),
    // which may uncheck both boxes and clear the password.
    showAccountOptions(d->accounts->currentAccountInfo());
}

// Puts an account's saved options into the form. The placeholder needs both the flag and a ticket;
// with either missing the box is emptied and a password has to be typed.
void LoginWindowEx::showAccountOptions(const AccountInfo& info)
{
    LoginWindowExPrivate* d = d_func();
    d->rememberPasswordCheckBox->setCheckState(info.rememberPassword ? Qt::Checked : Qt::Unchecked);
    d->autoLoginCheckBox->setCheckState(info.autoLogin ? Qt::Checked : Qt::Unchecked);
    if (info.rememberPassword && !info.serviceTicket.isEmpty())
        setPasswordPlaceholder();
    else
        clearPassword();
}

// Picking a row or typing a remembered name only tells AccountInfoManager; the form follows when
// the manager's signal comes back here.
void LoginWindowEx::on_sigCurrentAccountChanged()
{
    refreshAccounts();
}

void LoginWindowEx::on_sigAccountInfosChanged()
{
    refreshAccounts();
}

// The error and the verify code belong to the login tried before, so both are hidden before the
// account changes.
void LoginWindowEx::on_currentIndexChanged(int)
{
    LoginWindowExPrivate* d = d_func();
    showVerifyCode(false, QPixmap());
    showError(false, QString());
    d->accounts->setCurrentAccount(d->passportComboBox->currentText());
}

// Runs for each change of the account's text. With "anna" remembered, typing "ann" finds nothing,
// so the options are unchecked and the password cleared; the next "a" finds the account and makes
// it current, or restores its options if it already was.
void LoginWindowEx::on_editTextChanged(QString text)
{
    LoginWindowExPrivate* d = d_func();
    showVerifyCode(false, QPixmap());
    showError(false, QString());
    const AccountInfo remembered = d->accounts->accountInfo(text);
    // An empty account in the result is how a name that is not remembered is told apart.
    if (!remembered.account.isEmpty()) {
        // The current account typed again gets its options back as well.
        if (text == d->accounts->currentAccount())
            showAccountOptions(remembered);
        else
            d->accounts->setCurrentAccount(text);
        return;
    }
    // Without this reset the placeholder or password of the previous account would stay in the box
    // under a new name.
    d->rememberPasswordCheckBox->setCheckState(Qt::Unchecked);
    d->autoLoginCheckBox->setCheckState(Qt::Unchecked);
    clearPassword();
}

// Works one way: unchecking automatic login leaves "remember password" as it is. If the user
// unchecks "remember password" afterwards, _saveCurrentAccountInfo() still counts automatic login
// as remembering.
void LoginWindowEx::on_autoLoginCheckBox_stateChanged(bool checked)
{
    if (checked)
        d_func()->rememberPasswordCheckBox->setCheckState(Qt::Checked);
}

void LoginWindowEx::on_deleteButtonClicked(const QString& account)
{
    LoginWindowExPrivate* d = d_func();
    // The list is closed first, because the removal can lead through the manager's signals to
    // refreshAccounts(), which clears the rows being shown.
    d->passportComboBox->hideListWindow();
    d->accounts->removeAccount(account);
}

// --- Links -------------------------------------------------------------------------

void LoginWindowEx::openAccountPage(const QString& pathAndQuery)
{
    QString host = getAccountServerHost();
    if (host.isEmpty()) {
        // While testing, config.ini names no usable account server: no page
        // of the real platform is opened in its place.
        logWarning("LoginWindowEx::openAccountPage no usable account server in config.ini; %s not opened",
                   pathAndQuery.section(QLatin1Char('?'), 0, 0).toUtf8().constData());
        showError(true, tr("the test server in config.ini is not usable"));
        return;
    }
    // Only a test server gets an explicit port: host "h" with port 8443 becomes "h:8443".
    // Otherwise the address has no port and https uses its default.
    if (isTestServerOn())
        host = QStringLiteral("%1:%2").arg(host).arg(getAccountServerPort());
    // Both values go into one arg() call, which replaces them in a single pass, so a percent
    // sequence in the path or query is not taken for a place marker.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://%1%2").arg(host, pathAndQuery)));
}

void LoginWindowEx::on_registLabel_clicked()
{
    openAccountPage(QStringLiteral("/cas/register?register_type=mobile&client_id=198"));
}

void LoginWindowEx::on_forgetPasswordlabel_clicked()
{
    openAccountPage(QStringLiteral("/cas/forgotpassword?client_id=198"));
}

void LoginWindowEx::on_switchCodelabel_clicked()
{
    if (ServerCommu* serverCommu = d_func()->serverCommu)
        serverCommu->reqAccountNewVerifyCode();
}

// --- Logging in ----------------------------------------------------------------------

void LoginWindowEx::autoLogin()
{
    // Goes by the saved flag, not the check box, and then through the same checks as a click. It
    // relies on refreshAccounts() having already filled in the account and the placeholder.
    if (d_func()->accounts->currentAccountInfo().autoLogin)
        _startToLogin();
}

void LoginWindowEx::on_loginButton_clicked()
{
    _startToLogin();
}

// Every way of starting a login ends here. It reads the form, stops at the first failed check with
// that check's text, then switches to the waiting page, starts the time-out and sends either the
// ticket or the typed password. What happens next is decided in on_sigLoginCacheChanged().
void LoginWindowEx::_startToLogin()
{
    LoginWindowExPrivate* d = d_func();
    if (!d->dataCenter || !d->serverCommu || !d->complete)
        return;
    // Still holds what the last answer left, including the id of the verify code on show, which is
    // sent with the typed code below.
    const LoginCache cache = d->dataCenter->loginCache();
    logInfo("LoginWindowEx::_startToLogin s = %d", cache.loginState);

    const QString password = d->passwordLineEdit->text();
    // The editor's own text is preferred, since the name typed need not be a row of the list.
    const QString account = d->passportComboBox->realLineEdit() ? d->passportComboBox->realLineEdit()->text()
                                                                : d->passportComboBox->currentText();
    const QString code = d->codeLineEdit->text();
    // The ticket has to belong to the name being sent. If the text differs from the current
    // account, that name is looked up instead, so one account's ticket is not used for another.
    AccountInfo remembered = d->accounts->currentAccountInfo();
    if (account != remembered.account)
        remembered = d->accounts->accountInfo(account);

    QString error;
    if (account.isEmpty())
        error = tr("please input your name");
    else if (password.isEmpty())
        error = tr("please input your password");
    else if (account == QLatin1String("0") || account == QLatin1String("-1") || account == QLatin1String("1") ||
             account.size() > kMaxAccountLength)
        error = tr("passport length invalid");
    else if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        error = tr("password length invalid");
    else if (d->codeControl->isVisible() && hasVerifyCode(cache) && code.isEmpty())
        error = tr("verify code can not be empty");
    if (!error.isEmpty()) {
        showError(true, error);
        return;
    }
    // The box shows a placeholder but no ticket stands behind it, and sending the placeholder as a
    // password would be pointless. The entry is forgotten and the form emptied. The error is shown
    // last, because clearing the editor can run on_editTextChanged(), which hides the error row.
    if (d->ticketMode && remembered.serviceTicket.isEmpty()) {
        clearPassword();
        if (UILineEditControl* edit = d->passportComboBox->realLineEdit())
            edit->clear();
        d->accounts->removeAccount(account);
        showError(true, tr("something is wrong, please try again"));
        return;
    }

    showPage(kLoggingInPage);
    showVerifyCode(false, QPixmap());
    showError(false, QString());
    // Started before the request goes out, so that an answer arriving at once finds the timer
    // running and stops it.
    d->checkTimer->start();
    if (d->ticketMode) {
        logInfo("LoginWindowEx::_startToLogin ticket login, passport = %s", account.toUtf8().constData());
        d->serverCommu->reqLogin(remembered.serviceTicket);
    } else {
        logInfo("LoginWindowEx::_startToLogin password login, passport = %s", account.toUtf8().constData());
        d->serverCommu->reqLogin(account, password, cache.captchaId, code);
    }
}

// Reports the silence as a failed login by writing it to the shared cache; the page and the text
// then change in on_sigLoginCacheChanged(), as for a refusal. dataCenter needs no check here,
// because the timer is started only after _startToLogin() has checked it.
void LoginWindowEx::on_checkLogin_timeout()
{
    LoginCache cache;
    cache.loginState = LoginCache::kNotLoggedIn;
    cache.errorCode = QLatin1String(kTimeoutCode);
    logWarning("LoginWindowEx::on_checkLogin_timeout the login was not answered in time");
    d_func()->dataCenter->setLoginCache(cache);
}

// Ends a login attempt. Success saves the account and closes the window, failure brings the form
// back with a text, and any other state leaves the page and the timer alone.
void LoginWindowEx::on_sigLoginCacheChanged()
{
    LoginWindowExPrivate* d = d_func();
    const LoginCache cache = d->dataCenter->loginCache();
    switch (cache.loginState) {
    case LoginCache::kLoggedIn:
        // A late time-out must not turn a good login into a failed one.
        d->checkTimer->stop();
        // The local copy keeps the ticket, so it can still be saved once the shared cache is
        // cleared.
        d->dataCenter->clearLoginCache();
        _saveCurrentAccountInfo(cache.serviceTicket);
        close();
        break;
    case LoginCache::kNotLoggedIn:
        d->checkTimer->stop();
        // The form comes back before the rows are set: relayout() asks isVisible(), which is false
        // for an item under a hidden parent.
        showPage(kFormPage);
        showFailure();
        break;
    default:
        break;
    }
}

// Turns the cached failure into what the form shows. The text is always set; the code row appears
// only if the answer brought both an id and an image, and is hidden for failures that need no
// code.
void LoginWindowEx::showFailure()
{
    LoginWindowExPrivate* d = d_func();
    const LoginCache cache = d->dataCenter->loginCache();
    const Failure failure = failureFor(cache);
    showError(true, failure.text);
    if (failure.verifyCode) {
        if (hasVerifyCode(cache))
            showVerifyCode(true, QPixmap::fromImage(cache.captchaImage));
    } else {
        showVerifyCode(false, QPixmap());
    }
    if (failure.clearPassword)
        clearPassword();
}

// Remembers the account after a good login. The options depend on the ticket: with automatic login
// checked and "remember password" not, a ticket saves both as true, while an empty ticket saves
// both as false.
void LoginWindowEx::_saveCurrentAccountInfo(const QString& serviceTicket)
{
    LoginWindowExPrivate* d = d_func();
    AccountInfo info;
    info.account = d->passportComboBox->realLineEdit() ? d->passportComboBox->realLineEdit()->text()
                                                       : d->passportComboBox->currentText();
    info.serviceTicket = serviceTicket;
    const bool haveTicket = !serviceTicket.isEmpty();
    const bool autoLogin = d->autoLoginCheckBox->checkState() == Qt::Checked;
    info.rememberPassword =
        (d->rememberPasswordCheckBox->checkState() == Qt::Checked || autoLogin) && haveTicket;
    // Automatic login is thus never saved without rememberPassword, which the placeholder depends
    // on when the account is next shown.
    info.autoLogin = autoLogin && haveTicket;
    d->accounts->saveAccount(info);
    logInfo("LoginWindowEx::_saveCurrentAccountInfo passport = %s, server_ticket_empty = %d, remember_password = %d, "
            "auto_login = %d",
            info.account.toUtf8().constData(), haveTicket ? 0 : 1, info.rememberPassword ? 1 : 0,
            info.autoLogin ? 1 : 0);
}
