/*
 * Decides at each start whether the application may run, then runs either it or the forced-update
 * window, on the caller's thread. The constructor first stamps the built-in version into the
 * version record, so start() compares the offered version with the running program and not with
 * what an earlier one left in the file. start() blocks until the window's event loop ends or the
 * library's mainEntry returns, and turns the outcome into an exit code. A QApplication is created
 * here on the window's path only.
 */
#include "updateentry.h"

#include "logger.h"
#include "paths.h"
#include "versioninfo.h"
#include "versioninfotipwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTranslator>

#include <dlfcn.h>

#include <cstdio>
#include <memory>

namespace {

using MainEntryFunc = int (*)(int, char**);

constexpr const char* kApplicationLibrary = "hostshell";
// dlsym looks the name up exactly as spelled, so the library has to export it with C linkage.
constexpr const char* kMainEntry = "mainEntry";
constexpr const char* kTranslationFile = "language/zh-CN.qm";

// dlerror() reports an error once and then forgets it, so call this a single time, straight after
// the failed dlopen or dlsym.
QByteArray loaderError()
{
    const char* reason = ::dlerror();
    return QStringLiteral("error code = %1").arg(QString::fromLocal8Bit(reason ? reason : "unknown")).toUtf8();
}

// The log may be unreachable: say it where the user who started us sees it.
void reportUnusableApplication(const char* what, const std::string& path, const QByteArray& reason)
{
    std::fprintf(stderr, "velvaneapp: %s: %s (%s)\n", what, path.c_str(), reason.constData());
}

} // namespace

UpdateEntry::UpdateEntry(QObject* parent) : QObject(parent)
{
    _loadCurrentVersion();
}

// The window belongs to the application object of _showForceUpdateInfo,
// which deletes it before the application goes; nothing to free here.
UpdateEntry::~UpdateEntry() = default;

int UpdateEntry::start(int argc, char** argv)
{
    const bool bEnable = _checkCanStartVelvane();
    logInfo("UpdateEntry::start bEnable = %d", bEnable ? 1 : 0);
    if (!bEnable) {
        _showForceUpdateInfo(argc, argv);
        return kExitOk;
    }
    return _startVelvane(argc, argv);
}

void UpdateEntry::_loadCurrentVersion()
{
    // Starts from the full record because saving writes all five keys: an empty VersionInfo would
    // wipe the offered version, its address and the force flag.
    VersionInfo info = currentVersionInfo();
    info.current_version_code = QString::fromLatin1(kCurrentVersion);
    saveVersionInfo(info);
}

bool UpdateEntry::_checkCanStartVelvane()
{
    return !(currentVersionInfo().new_version_force && hasNewerVersion());
}

int UpdateEntry::_startVelvane(int argc, char** argv)
{
    const std::string path = kxplat::joinPath(kxplat::executableDir(), kxplat::libraryFileName(kApplicationLibrary));
    // Never closed: the whole application runs inside it until the process ends.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves all symbols during dlopen, so a library with an unresolved function also
    // ends up here instead of failing in the middle of a run.
    if (!module) {
        const QByteArray reason = loaderError();
        logInfo("UpdateEntry::_startVelvane hMainModule is null, errodCode = %s", reason.constData());
        reportUnusableApplication("application library missing", path, reason);
        return kExitApplicationMissing;
    }
    const auto mainEntry = reinterpret_cast<MainEntryFunc>(::dlsym(module, kMainEntry));
    if (!mainEntry) {
        const QByteArray reason = loaderError();
        logInfo("UpdateEntry::_startVelvane mainEntryFunc is null, errodCode = %s", reason.constData());
        reportUnusableApplication("application library has no mainEntry", path, reason);
        return kExitApplicationMissing;
    }
    logInfo("UpdateEntry::_startVelvane load hostshell.dll ok");
    // The application's other results (a logout's restart) are its own business.
    const int retCode = mainEntry(argc, argv);
    // A mainEntry result of 2 stays 2, while 1 or 5 becomes 0; kExitApplicationMissing therefore
    // always means that loading failed.
    return retCode == kExitApplicationRefused ? kExitApplicationRefused : kExitOk;
}

void UpdateEntry::_showForceUpdateInfo(int argc, char** argv)
{
    // QApplication keeps a reference to this variable and may change it, so it has to outlive the
    // application object.
    int appArgc = argc;
    QApplication app(appArgc, argv);
    // Closing the window is what ends exec() below and lets start() return.
    app.setQuitOnLastWindowClosed(true);
    // Has to come before the window is built: its constructor fetches most of its texts through
    // tr() once and does not translate them again.
    _installTranslater();

    // Declared after the application object, so it is deleted first.
    auto window = std::make_unique<VersionInfoTipWindow>();
    m_tipWindow = window.get();
    window->refreshVersionInfo();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because it need not be 0,0. On a 1920 × 1080 screen at
        // the origin the 410 × 280 window lands at 755,400.
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
    window->show();
    const int retCode = app.exec();
    logInfo("UpdateEntry::_showForceUpdateInfo retCode = %d", retCode);
}

void UpdateEntry::_installTranslater()
{
    // Owned by the application object, so it lives as long as texts are looked up, and is freed
    // with it even when loading fails.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString file = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kTranslationFile);
    if (translator->load(file))
        QCoreApplication::installTranslator(translator);
    else
        logInfo("UpdateEntry::_installTranslater no translation, file = %s", file.toUtf8().constData());
}
