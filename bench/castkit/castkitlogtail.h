#pragma once
// What the facade's log (the castkit log in the data folder) got from a
// point on: the encoder writes there the x264 settings it opened with. The
// facade has no accessor for these, and the bench's data folder goes at its
// end.

#include "x264settings.h"

#include <cstdint>
#include <string>

class CastkitLogTail {
public:
    // From the log's end now on.
    CastkitLogTail();

    bool found() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    // The lines written since; read anew at each call.
    std::string text() const;
    X264Settings x264Settings() const;

private:
    std::string m_path;
    uint64_t m_from = 0;
};
