#include "application.h"

#include "sdk.h"
#include "shelloptions.h"
#include "shelltuning.h"

#include "logger.h"

#include <QLibraryInfo>

namespace {
Application* s_instance = nullptr;
}

static void registerShellResources()
{
    // The shell's resources live in a static part of the library.
    Q_INIT_RESOURCE(shell);
}

Application::Application(int& argc, char** argv, const ShellOptions& options) : UIApplication(argc, argv)
{
    s_instance = this;
    registerShellResources();
    // Qt's texts first, so that every text of the program's own, installed
    // after it and so asked before it, wins; then the shell's own texts and
    // the install folder's translation.
    installAppTranslator(QLatin1String(shell::tuning::kQtTranslation),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installAppTranslator(QLatin1String(shell::tuning::kShellTranslation), QString());
    installAppTranslator(QLatin1String(shell::tuning::kTranslationFile), QString());
    setQuitOnLastWindowClosed(false);
    m_sdk = std::make_unique<Sdk>(options);
}

Application::~Application()
{
    // Everything the Sdk holds goes while the application still exists.
    m_sdk.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

Application* Application::instance()
{
    return s_instance;
}

Sdk* Application::sdk() const
{
    return m_sdk.get();
}

void Application::quitExe(int errorCode)
{
    logInfo("Application::quitExe errorCode = %d", errorCode);
    m_sdk->stop();
    QCoreApplication::exit(errorCode);
}

void Application::quitApplication(int errorCode)
{
    if (s_instance)
        s_instance->quitExe(errorCode);
}
