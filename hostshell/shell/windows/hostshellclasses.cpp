#include "hostshellclasses.h"

#include "chatresources.h"
#include "companionresources.h"
#include "richtextclasses.h"

void registerHostshellClasses()
{
    // The windows and controls of the window layer register here, each with
    // a TypeElement of its class name and creator, as they join the library.
    richtext::registerRichTextClasses();
    chat::registerChatClasses();
    companions::registerCompanionClasses();
    // "WebBrowserControl" registers itself when the library loads, so that
    // the shell does not link the browser engine.
}
