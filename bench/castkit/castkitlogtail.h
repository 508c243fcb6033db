#pragma once
// What the facade's log (the castkit log in the data folder) got from a
// point on: the engines write there, at stop, where frames were dropped, and
// the encoder the x264 settings it opened with. The facade has no accessor
// for these, and the bench's data folder goes at its end.

#include "x264settings.h"

#include <cstdint>
#include <string>

class CastkitLogTail {
public:
    // Where frames were dropped on their way: the desktop capture's send
    // thread (a frame overtaken by a newer one), the scene (no free canvas),
    // the encoder (not open, wrong size, bad buffer, reopened, x264
    // failed), the publisher's link (video dropped from a full queue; it
    // says so only once it has dropped some).
    struct Drops {
        unsigned capture = 0;
        unsigned canvas = 0;
        unsigned encoder = 0;
        unsigned link = 0;
    };

    // From the log's end now on.
    CastkitLogTail();

    bool found() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    // The lines written since; read anew at each call.
    std::string text() const;
    Drops drops() const;
    X264Settings x264Settings() const;

private:
    std::string m_path;
    uint64_t m_from = 0;
};
