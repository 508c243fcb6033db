#pragma once
// Helpers of the scene-file tests: writing preview.xml behind the store's
// cache, and a keyword filter that answers the engine's checks.

#include "iscenemix.h"
#include "sigslot.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace scenetest {

// preview.xml of this test's data folder.
std::string sceneFile();
// Replaces preview.xml (or removes it, for a null text) and drops the
// store's cached copy, as a new process would find it.
void writeSceneFile(const char* xml);
std::string readSceneFile();

// A keyword filter: answers each check inside the emission with `verdict`
// of the text, or not at all when `verdict` is empty.
class KeywordFilter : public sigslot::has_slots {
public:
    KeywordFilter(KxVelvane::IScenemix& engine, std::function<bool(const std::wstring&)> verdict);

    void onCheck(const std::string& taskId, const std::wstring& text);

    std::vector<std::wstring> texts;
    std::vector<std::string> taskIds;

private:
    KxVelvane::IScenemix& m_engine;
    std::function<bool(const std::wstring&)> m_verdict;
};

} // namespace scenetest
