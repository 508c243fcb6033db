/*
 * Keeps two process-wide maps from class name to creator function, one for controls and one for
 * windows, with paired overloads that pick the map by the creator's type.
 */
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
    // emplace leaves an existing entry alone, so a second registration of a name returns false.
    return controlCreatorMap().emplace(name, creator).second;
}

bool registerCreator(const std::wstring& name, UIBaseWindowCreator creator)
{
    return windowCreatorMap().emplace(name, creator).second;
}

namespace {

template <typename Map, typename Creator>
bool eraseIfStill(Map& map, const std::wstring& name, Creator creator)
{
    const auto entry = map.find(name);
    // The creator is compared too, so a library whose registration lost to an earlier one cannot
    // remove the winner's entry.
    if (entry == map.end() || entry->second != creator)
        return false;
    map.erase(entry);
    return true;
}

} // namespace

bool unregisterCreator(const std::wstring& name, UIControlCreator creator)
{
    return eraseIfStill(controlCreatorMap(), name, creator);
}

bool unregisterCreator(const std::wstring& name, UIBaseWindowCreator creator)
{
    return eraseIfStill(windowCreatorMap(), name, creator);
}
