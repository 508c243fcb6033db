#pragma once
// What a person does with the program, in steps that the program tests and
// the check of `make run` share: find its windows by their (Chinese)
// titles, log in by typing, photograph a window.

#include <QRect>
#include <QString>

#include <chrono>
#include <string>

namespace programtest {

class X11Desk;

extern const QString kLoginTitle;
extern const QString kMainTitle;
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

// The window with a margin of the screen around it, as `name` in `outputDir`.
bool photograph(X11Desk& desk, unsigned long window, const QString& outputDir, const QString& name);

} // namespace programtest
