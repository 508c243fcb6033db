#pragma once
// The toolkit's two class registries: layout files name a class, the builder
// finds its creator here. Every library registers its creatable classes during
// static initialisation through a static TypeElement member; the first
// registration of a name wins and a TypeElement's entry stays for good. A
// library that may be unloaded registers through ScopedTypeElement instead,
// whose entries go with the library's static objects when it is unloaded:
// an entry left behind would point into code that is gone, and would keep a
// later copy of the library from registering its own.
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
// Removes name -> creator while the name still names that creator (a name
// another library registered first stays theirs); true when it was removed.
VIEWKIT_EXPORT bool unregisterCreator(const std::wstring& name, UIControlCreator creator);
VIEWKIT_EXPORT bool unregisterCreator(const std::wstring& name, UIBaseWindowCreator creator);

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

// A registration that its owner takes back when it goes.
template <typename Creator>
class ScopedTypeElement {
public:
    ScopedTypeElement(const std::wstring& name, Creator creator)
        : m_name(name)
        , m_creator(creator)
    {
        registerCreator(m_name, m_creator);
    }
    ~ScopedTypeElement() { unregisterCreator(m_name, m_creator); }
    ScopedTypeElement(const ScopedTypeElement&) = delete;
    ScopedTypeElement& operator=(const ScopedTypeElement&) = delete;

    const std::wstring& name() const { return m_name; }
    Creator creator() const { return m_creator; }

private:
    std::wstring m_name;
    Creator m_creator;
};
