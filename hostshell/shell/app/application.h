#pragma once
// The application object: the toolkit's application with the program's
// translation and Qt's, an event loop that only quitExe ends (closing
// windows never does), and the composition root Sdk, made with it and
// destroyed with it.

#include "uiapplication.h"

#include <memory>

class Sdk;
struct ShellOptions;

class Application : public UIApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv, const ShellOptions& options);
    ~Application() override;

    static Application* instance();
    Sdk* sdk() const;

    // Stops the Sdk, then ends the event loop with `errorCode` (0 quit,
    // 100 logout and start again).
    void quitExe(int errorCode);
    // quitExe on the one application; nothing without one.
    static void quitApplication(int errorCode);

private:
    std::unique_ptr<Sdk> m_sdk;
};
