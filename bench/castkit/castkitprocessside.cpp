/*
 * Runs the live as a separate program, with everything it needs to know passed as arguments, and
 * leaves launching and stopping to ProgramSide. What comes back is text: finish() picks the drop
 * counts out of the end of the program's output.
 */
#include "castkitprocessside.h"

#include "desktopliverig.h"

#include <cstdio>

namespace {

// It stops the live (the encoder's delayed frames, the publisher's drain)
// and releases the facade within this.
constexpr int kQuitLimitMs = 30000;

} // namespace

CastkitProcessSide::CastkitProcessSide(DesktopLiveRig& rig, const LiveShape& shape, std::string label)
    : ProgramSide(CASTKIT_BENCH_ALONE_PROGRAM, "stop\n", kQuitLimitMs), m_rig(rig), m_shape(shape),
      m_label(std::move(label))
{
}

std::string CastkitProcessSide::description() const
{
    return "the same live as ours, in a process of its own (castkit_alone): the facade, its engines and Qt, "
           "nothing of the bench";
}

bool CastkitProcessSide::start(const std::string& url, SideFigures& figures)
{
    // The last slash divides the URL: one ending in /live/abc gives an application ending in /live
    // and the stream abc.
    const size_t slash = url.rfind('/');
    return launch({m_rig.installFolder(), std::to_string(m_rig.window().windowId()), url.substr(0, slash),
                   url.substr(slash + 1), std::to_string(m_shape.videoRatio()), std::to_string(m_shape.fps),
                   std::to_string(m_shape.bitrateKbps())},
                  {}, m_work.file("output.log"), figures);
}

void CastkitProcessSide::finish(SideFigures& figures)
{
    // This has to come first, because the program reports its drops when it stops.
    ProgramSide::finish(figures);
    const std::string said = outputTail();
    // Searching from the end takes the last report. All four counts must parse, otherwise
    // figures.drops and hasDrops stay as they were.
    const size_t at = said.rfind("drops ");
    unsigned long long capture = 0;
    unsigned long long canvas = 0;
    unsigned long long encoder = 0;
    unsigned long long link = 0;
    if (at != std::string::npos &&
        std::sscanf(said.c_str() + at, "drops capture=%llu canvas=%llu encoder=%llu link=%llu", &capture, &canvas,
                    &encoder, &link) == 4) {
        figures.drops = {capture, canvas, encoder, link};
        figures.hasDrops = true;
    }
}
