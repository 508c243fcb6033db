#pragma once
// What a person does with the program, in steps that the program tests and
// the check of `make run` share: find its windows by their (Chinese)
// titles, log in by typing, choose from the tray menu, answer a question,
// photograph a window.

#include <QRect>
#include <QString>

#include <chrono>
#include <string>

namespace programtest {

class X11Desk;

extern const QString kLoginTitle;
extern const QString kMainTitle;
// The program's tips and questions ("直播提示"), and where their buttons'
// middle lies above their bottom edge (from their layouts).
extern const QString kTipTitle;
constexpr int kTipButtonsFromBottom = 36;
constexpr std::chrono::seconds kWindowWait(30);

// The login window's account row, in its own coordinates (from its layout).
constexpr int kAccountRowX = 206;
constexpr int kAccountRowY = 72;

struct LoginResult {
    unsigned long loginWindow = 0;
    unsigned long mainWindow = 0;
    std::string failure;  // empty when the main window came
};

// Waits for the login window, photographs it (login.png, login-typed.png in
// `outputDir`), types the account and the password, presses Return and
// waits for the main window.
LoginResult logIn(X11Desk& desk, const std::string& account, const std::string& password, const QString& outputDir);

// The same in a login window that already holds the last account (after a
// logout): what its edits hold is replaced, as a person does
// (login-again.png, login-again-typed.png).
LoginResult logInAgain(X11Desk& desk, const std::string& account, const std::string& password,
                       const QString& outputDir);

// Replaces what the edit with the keyboard focus holds.
void replaceText(X11Desk& desk, const std::string& text);

// The tray menu's items counted from the bottom: 1 is "退出", 2 "注销".
// False when there is no tray icon or its menu did not open.
bool chooseFromTray(X11Desk& desk, int fromBottom);

// Answers the question the program asks ("直播提示", e.g. "确定要停止录制吗？")
// with its "确定"; false when no question came.
bool confirm(X11Desk& desk, const QString& outputDir = QString(), const QString& name = QString());

// The window and its frame with a margin of the screen around it, as `name` in
// `outputDir`, once it is drawn (its picture holds still).
bool photograph(X11Desk& desk, unsigned long window, const QString& outputDir, const QString& name);

} // namespace programtest
