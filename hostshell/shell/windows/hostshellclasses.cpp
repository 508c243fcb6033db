#include "hostshellclasses.h"

#include "richtextclasses.h"

void registerHostshellClasses()
{
    // The windows and controls of the window layer register here, each with
    // a TypeElement of its class name and creator, as they join the library.
    richtext::registerRichTextClasses();
}
