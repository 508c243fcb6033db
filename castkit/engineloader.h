#pragma once
// Loading an engine library that lies beside Castkit and making its engine
// through the library's one factory.

#include "cdllhelper.h"

#include <string>

enum class EngineLoad {
    Plain,             // a plain load
    WithDependencies,  // the library's own dependencies are searched in its folder first
};

// The folder that holds libcastkit.so; the engine libraries lie beside it.
std::wstring castkitFolder();

// Loads lib<baseName>.so from `folder` into `library` and finds the factory.
// Null, with a log line, when the library or its factory is missing: the
// helper then keeps a null engine.
CDLLHelper::ProcAddress loadEngineFactory(CDLLHelper& library, const std::wstring& folder, const char* baseName,
                                          const char* factoryName, EngineLoad how);

template <class Engine>
Engine* openEngine(CDLLHelper& library, const std::wstring& folder, const char* baseName, const char* factoryName,
                   EngineLoad how)
{
    using Factory = Engine* (*)();
    const auto factory = reinterpret_cast<Factory>(loadEngineFactory(library, folder, baseName, factoryName, how));
    return factory ? factory() : nullptr;
}
