#pragma once
// The settings an x264 encoder ran with, as x264 spells them ("options:
// cabac=1 ref=1 ... aq=1:1.00"): x264 writes them into an SEI of its first
// key frame, so a reference's recording shows them, and our encoder writes
// them to the facade's log (our publisher leaves that SEI out).

#include <string>
#include <utility>
#include <vector>

class X264Settings {
public:
    X264Settings() = default;
    // From a text that holds "options: ..." (a log line, an SEI); empty
    // when there is none.
    static X264Settings fromText(const std::string& text);
    // From the first such SEI in a recording.
    static X264Settings fromRecording(const std::string& file);

    bool empty() const { return m_options.empty(); }
    // "cabac=1 ref=1 ..."
    std::string text() const;
    // The options whose values differ, and those only one side has:
    // "name=ours/theirs" each, "-" for a missing one; empty when identical.
    std::string differencesFrom(const X264Settings& other) const;

private:
    std::vector<std::pair<std::string, std::string>> m_options;
};
