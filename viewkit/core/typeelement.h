#pragma once
// The toolkit's two class registries: layout files name a class, the builder
// finds its creator here. Every library registers its creatable classes during
// static initialisation through a static TypeElement member; the first
// registration of a name wins and entries are never removed.
//
// The registrars must live in a shared library (or an object library): a
// static archive would drop them at link time and the names would vanish.

#include "viewkit_global.h"

#include <map>
#include <string>

class UIControl;
class UIBaseWindow;

using UIControlCreator = UIControl* (*)(UIControl* parent);
using UIBaseWindowCreator = UIBaseWindow* (*)(UIBaseWindow* parent);
using ControlCreatorMap = std::map<std::wstring, UIControlCreator>;
using WindowCreatorMap = std::map<std::wstring, UIBaseWindowCreator>;

// Created on first use, shared by every library of the process, never freed.
VIEWKIT_EXPORT ControlCreatorMap& controlCreatorMap();
VIEWKIT_EXPORT WindowCreatorMap& windowCreatorMap();

// Inserts name -> creator unless the name is taken; true when it was inserted.
VIEWKIT_EXPORT bool registerCreator(const std::wstring& name, UIControlCreator creator);
VIEWKIT_EXPORT bool registerCreator(const std::wstring& name, UIBaseWindowCreator creator);

template <typename Creator>
class TypeElement {
public:
    TypeElement(const std::wstring& name, Creator creator)
        : m_name(name)
        , m_creator(creator)
    {
        registerCreator(m_name, m_creator);
    }
    // Copies describe the same registration and touch no map.
    TypeElement(const TypeElement&) = default;
    TypeElement& operator=(const TypeElement&) = default;
    ~TypeElement() = default;

    const std::wstring& name() const { return m_name; }
    Creator creator() const { return m_creator; }

private:
    std::wstring m_name;
    Creator m_creator;
};
