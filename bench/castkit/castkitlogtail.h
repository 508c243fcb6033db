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
    // How long after it was heard the sound went out to the publisher, as
    // the sound engine logs it every 30 s: the median of its intervals'
    // medians and the most of all; negative when it logged none.
    struct SoundDelay {
        double medianMs = -1;
        double mostMs = -1;
        // The delay the mix kept for its slowest source, as it last logged
        // it, and the most it logged.
        double mixDelayMs = -1;
        double mostMixDelayMs = -1;
    };
    SoundDelay soundDelay() const;

private:
    std::string m_path;
    uint64_t m_from = 0;
};
