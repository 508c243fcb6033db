/*
 * Resolves the scene path through the store itself, so tests touch the same file as the engine,
 * and logs keyword checks before answering them.
 */
#include "scenefiletestsupport.h"

#include "previewcenterdata.h"
#include "settings.h"
#include "tempdir.h"

#include <cstdio>

namespace scenetest {

std::string sceneFile()
{
    return PreviewCenterData::sceneFilePath().toStdString();
}

void writeSceneFile(const char* xml)
{
    // Must precede the write: removing afterwards would delete the new text too.
    Settings(PreviewCenterData::sceneFilePath()).remove();
    // A leftover from an earlier test would fail checks that none exists; a missing file is
    // ignored.
    std::remove((sceneFile() + ".broken").c_str());
    if (xml)
        testsupport::writeFile(sceneFile(), xml);
}

std::string readSceneFile()
{
    return testsupport::readFile(sceneFile());
}

KeywordFilter::KeywordFilter(KxVelvane::IScenemix& engine, std::function<bool(const std::wstring&)> verdict)
    : m_engine(engine), m_verdict(std::move(verdict))
{
    engine.sigCheckFilterWord.connect(this, &KeywordFilter::onCheck);
}

void KeywordFilter::onCheck(const std::string& taskId, const std::wstring& text)
{
    // Recorded before the answer, so unanswered checks are listed too.
    texts.push_back(text);
    taskIds.push_back(taskId);
    if (m_verdict)
        m_engine.onFilterWordResult(taskId, m_verdict(text));
}

} // namespace scenetest
