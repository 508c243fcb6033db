#include "webbrowserlibrary.h"

#include "cdllhelper.h"
#include "logger.h"
#include "paths.h"
#include "unicode.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <dlfcn.h>
#include <unistd.h>

// Qt's own hook for the context that every OpenGL context of the
// application shares with (exported by QtGui; qopenglcontext_p.h), the
// one Qt WebEngine looks for.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

const char* const kLibraryBaseName = "webbrowser";
const char* const kFactoryName = "createWebBrowserControl";

QOpenGLContext* s_shareContext = nullptr;

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete s_shareContext;
    s_shareContext = nullptr;
}

// Qt WebEngine hands its pages to the widgets in OpenGL textures of a
// context shared with the widgets' own, and crashes on its first page
// without one. Qt makes that context as the application starts
// when Qt::AA_ShareOpenGLContexts is set before, which would load the
// OpenGL driver (and a software renderer's dozen threads) into every start
// for a control that no window may ever show; it is made here instead,
// before Qt WebEngine loads and looks for it.
bool prepareShareContext()
{
    if (qt_gl_global_share_context())
        return true;
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create())
        return false;
    s_shareContext = context.release();
    qt_gl_set_global_share_context(s_shareContext);
    // With the application, as Qt does for its own.
    qAddPostRoutine(deleteShareContext);
    return true;
}

} // namespace

WebBrowserLibrary::WebBrowserLibrary(std::wstring path)
    : m_path(std::move(path))
    , m_library(std::make_unique<CDLLHelper>())
{
}

WebBrowserLibrary::~WebBrowserLibrary()
{
    // The library stays loaded (see the header): its handle is let go
    // without unloading it.
    if (m_state == State::Loaded)
        static_cast<void>(m_library.release());
}

WebBrowserLibrary& WebBrowserLibrary::besideProgram()
{
    static WebBrowserLibrary library(
        kxplat::utf8ToWide(kxplat::joinPath(kxplat::executableDir(), kxplat::libraryFileName(kLibraryBaseName))));
    return library;
}

UIControl* WebBrowserLibrary::creatorOfWebBrowserControl(UIControl* parent)
{
    return besideProgram().createControl(parent);
}

UIControl* WebBrowserLibrary::createControl(UIControl* parent)
{
    if (m_state == State::NotTried)
        load();
    return m_factory ? m_factory(parent) : nullptr;
}

void WebBrowserLibrary::load()
{
    m_state = State::Unavailable;
    const std::string file = kxplat::wideToUtf8(m_path);
    if (::access(file.c_str(), F_OK) != 0) {
        giveUp("it is not installed");
        return;
    }
    if (!prepareShareContext()) {
        giveUp("no OpenGL context can be made");
        return;
    }
    if (!m_library->LoadDllEx(m_path, 0)) {
        const char* reason = ::dlerror();
        giveUp(reason ? reason : "it does not load");
        return;
    }
    m_factory = reinterpret_cast<Factory>(m_library->GetProcAddress(kFactoryName));
    if (!m_factory) {
        m_library->FreeDll();
        giveUp("it has no factory");
        return;
    }
    m_state = State::Loaded;
    logInfo("WebBrowserLibrary::load %s loaded", file.c_str());
}

void WebBrowserLibrary::giveUp(const char* reason)
{
    logWarning("WebBrowserLibrary::load web pages are unavailable, library = %s: %s",
               kxplat::wideToUtf8(m_path).c_str(), reason);
}
