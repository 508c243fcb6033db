#pragma once
// Loading an engine library that lies beside Castkit and making its engine
// through the library's one factory.
//
// LoadedEngine<I>: the one owner of an engine and the library it came from.
// The engine is released (its release()) before the library unloads, by
// member order; a missing library or factory leaves a null engine, and
// every helper call through it does nothing.

#include "cdllhelper.h"

#include <memory>
#include <string>

enum class EngineLoad {
    Plain,             // a plain load
    WithDependencies,  // the library's own dependencies are searched in its folder first
};

// The folder that holds libcastkit.so; the engine libraries lie beside it.
std::wstring castkitFolder();

// lib<baseName>.so in `folder`.
std::wstring engineLibraryPath(const std::wstring& folder, const char* baseName);

// Loads the library at `path` into `library` and finds the factory. Null,
// with a log line, when the library or its factory is missing.
CDLLHelper::ProcAddress loadEngineFactory(CDLLHelper& library, const std::wstring& path, const char* factoryName,
                                          EngineLoad how);

template <class Engine>
class LoadedEngine {
public:
    LoadedEngine() = default;
    LoadedEngine(const LoadedEngine&) = delete;
    LoadedEngine& operator=(const LoadedEngine&) = delete;

    // Loads the library at `path` and makes the engine; runs once (a later
    // call does nothing). True when there is an engine.
    bool load(const std::wstring& path, const char* factoryName, EngineLoad how)
    {
        if (m_tried)
            return m_engine != nullptr;
        m_tried = true;
        using Factory = Engine* (*)();
        const auto factory = reinterpret_cast<Factory>(loadEngineFactory(m_library, path, factoryName, how));
        m_engine.reset(factory ? factory() : nullptr);
        return m_engine != nullptr;
    }
    bool tried() const { return m_tried; }
    // Releases the engine, then unloads its library.
    void reset()
    {
        m_engine.reset();
        m_library.FreeDll();
    }

    Engine* get() const { return m_engine.get(); }
    Engine* operator->() const { return m_engine.get(); }
    explicit operator bool() const { return m_engine != nullptr; }

private:
    struct Release {
        void operator()(Engine* engine) const { engine->release(); }
    };

    bool m_tried = false;
    CDLLHelper m_library;                      // unloaded last...
    std::unique_ptr<Engine, Release> m_engine; // ...after the engine is released
};
