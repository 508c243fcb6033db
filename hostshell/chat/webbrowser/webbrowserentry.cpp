// libwebbrowser.so: the web page control on Qt WebEngine, which the
// application loads the first time a layout names the control (see
// WebBrowserLibrary); its banner when it is attached, and its one factory.
#include "webbrowser_global.h"
#include "webbrowsercontrol.h"

#include "logger.h"

namespace {

__attribute__((constructor)) void webbrowserAttach()
{
    initModuleLog(ModuleLog::Application);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&webbrowserAttach));
}

} // namespace

extern "C" WEBBROWSER_EXPORT UIControl* createWebBrowserControl(UIControl* parent)
{
    return WebBrowserControl::creatorOfWebBrowserControl(parent);
}
