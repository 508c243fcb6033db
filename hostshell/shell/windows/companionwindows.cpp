#include "companionwindows.h"

CompanionWindowMakers companionWindowMakers()
{
    CompanionWindowMakers makers;
    // Each companion window joins here with one maker, for example
    //   makers.aboutWindow = [](Sdk&, UIBaseWindow* parent) -> UIBaseWindow* { ... };
    return makers;
}
