#include "typeelement.h"

ControlCreatorMap& controlCreatorMap()
{
    // Never destroyed: other libraries may still look names up while the
    // process shuts down.
    static auto* map = new ControlCreatorMap;
    return *map;
}

WindowCreatorMap& windowCreatorMap()
{
    static auto* map = new WindowCreatorMap;
    return *map;
}

bool registerCreator(const std::wstring& name, UIControlCreator creator)
{
    return controlCreatorMap().emplace(name, creator).second;
}

bool registerCreator(const std::wstring& name, UIBaseWindowCreator creator)
{
    return windowCreatorMap().emplace(name, creator).second;
}
