#pragma once
// What every engine helper of the facade shares: the facade it belongs to,
// and the one engine it drives, loaded from its library once. A helper
// releases the engine first thing in its destructor (releaseEngine()),
// while its own members still exist: the engine's threads reach them until
// the engine has stopped.

#include "engineloader.h"
#include "sigslot.h"

#include <string>

class Castkit;

template <class Engine>
class EngineHelper : public sigslot::has_slots {
public:
    EngineHelper(const EngineHelper&) = delete;
    EngineHelper& operator=(const EngineHelper&) = delete;

    Engine* engine() const { return m_engine.get(); }

protected:
    EngineHelper(Castkit& castkit, const char* baseName, const char* factoryName, EngineLoad how)
        : m_castkit(castkit), m_baseName(baseName), m_factoryName(factoryName), m_how(how)
    {
    }
    ~EngineHelper() override = default;

    // Loads lib<baseName>.so from `folder`. False when that happened before:
    // the helper connects its slots the first time only.
    bool loadOnce(const std::wstring& folder)
    {
        if (m_engine.tried())
            return false;
        m_engine.load(engineLibraryPath(folder, m_baseName), m_factoryName, m_how);
        return true;
    }
    // No slot of the helper runs after this; the engine is released and its
    // library unloaded.
    void releaseEngine()
    {
        disconnect_all();
        m_engine.reset();
    }

    Castkit& m_castkit;
    LoadedEngine<Engine> m_engine;

private:
    const char* const m_baseName;
    const char* const m_factoryName;
    const EngineLoad m_how;
};
