// velvane_login_driver: logs in to a running velvaneapp on an X display as a
// person does (typed account and password) and waits for the main window,
// photographing both windows. For checks of `make run` from outside.
//
//   velvane_login_driver --display :N --output DIR [--account A --password P]
//
// Exit code 0 once the main window is shown, 1 otherwise.
#include "programsteps.h"
#include "x11desk.h"

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::string display;
    std::string output = ".";
    std::string account = "demo";
    std::string password = "demo1234";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--display")
            display = argv[i + 1];
        else if (option == "--output")
            output = argv[i + 1];
        else if (option == "--account")
            account = argv[i + 1];
        else if (option == "--password")
            password = argv[i + 1];
    }
    programtest::X11Desk desk(display);
    if (!desk.isOpen()) {
        std::fprintf(stderr, "velvane_login_driver: cannot open display %s\n", display.c_str());
        return 1;
    }
    const programtest::LoginResult result = programtest::logIn(desk, account, password, QString::fromStdString(output));
    if (!result.failure.empty()) {
        std::fprintf(stderr, "velvane_login_driver: %s\n", result.failure.c_str());
        return 1;
    }
    // The anchor's profile arrives a moment later.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    programtest::photograph(desk, result.mainWindow, QString::fromStdString(output), QStringLiteral("main.png"));
    std::printf("velvane_login_driver: the main window is shown\n");
    return 0;
}
