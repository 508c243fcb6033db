#pragma once
// Puts an output's audio and video in the order of their stamps. Each
// stream comes in its own order, but the two come apart: the picture after
// the encoder's delay, the sound after the mix's delay for its slowest
// source (up to about a second). A packet of one stream waits until the
// other stream has reached its stamp, so what the output writes never goes
// back in time; at equal stamps the picture goes first. How long a packet
// may wait follows the other stream: as far behind as that stream has come
// lately, plus a margin, within a bound; before the other stream's first
// packet, the first hold (a live's sound starts late, once). A packet that
// has waited its hold goes out all the same, and the other stream's late
// packets follow it as they come: a stream that stalls costs the other at
// most its usual lag and the margin, once. A stream the output does not
// carry holds nothing back. A stream header waits in its stream's line, so
// it stays in front of the first packet that needs it.
//
// Writer thread only: not locked. Packets move in and out by swapping their
// buffers, and the lines keep their slots, so a running output allocates
// nothing once its lines have grown to the hold limit's worth.

#include "mediapacket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct InterleaveHolds {
    int firstMs = 0;   // before the other stream's first packet
    int marginMs = 0;  // beyond how far behind the other stream came lately
    int mostMs = 0;    // never longer
    int memoryMs = 0;  // how long a stream's lag is remembered
};

class Interleaver {
public:
    explicit Interleaver(const InterleaveHolds& holds);

    // The streams the output carries (both, until told).
    void setStreams(bool video, bool audio);

    // Takes a packet or a header (its buffers swapped into the line) that
    // came at `nowNs`.
    void take(MediaPacket& packet, uint64_t nowNs);

    // How the packet next() gave out went.
    struct Release {
        int64_t heldMs = 0;      // from its take to its release
        bool waited = false;     // it could not go out as it came
        bool pastLimit = false;  // it went out without the other stream
        int holdMs = 0;          // how long it could have waited
    };
    // The next packet to write, swapped into `packet`; false while every
    // held packet waits. With `flush` (the output stops and nothing more
    // comes) none waits any longer.
    bool next(MediaPacket& packet, uint64_t nowNs, bool flush, Release* release = nullptr);

    bool empty() const { return m_lines[0].count == 0 && m_lines[1].count == 0; }
    // When the packet that has waited longest reaches the limit; 0 when no
    // packet waits.
    uint64_t limitReachedNs() const;

private:
    struct Held {
        MediaPacket packet;
        uint64_t takenNs = 0;
        bool waited = false;
    };
    // One stream's packets and headers, oldest first, in a ring that grows
    // by doubling and keeps its slots.
    struct Line {
        std::vector<Held> slots;
        size_t head = 0;
        size_t count = 0;
        bool carried = true;
        // The newest stamp this stream has brought.
        int64_t reachedMs = 0;
        bool reached = false;
        // How far behind the other stream its packets came: the most of
        // the current memory period and of the one before it.
        int64_t behindMs = 0;
        int64_t behindBeforeMs = 0;
        uint64_t behindSinceNs = 0;

        Held& at(size_t index) { return slots[(head + index) % slots.size()]; }
        const Held& at(size_t index) const { return slots[(head + index) % slots.size()]; }
        // The oldest data packet (not a header); null when none is held.
        const Held* firstData() const;
        void push(MediaPacket& packet, uint64_t nowNs);
        void pop(MediaPacket& out);
    };
    enum Stream : size_t { kVideo = 0, kAudio = 1 };

    // Whether `stream`'s oldest data packet may go out now.
    bool mayGo(size_t stream, uint64_t nowNs, bool flush, bool& pastLimit) const;
    // A data packet of `stream` stamped stampMs came at nowNs.
    void noteBehind(size_t stream, int64_t stampMs, uint64_t nowNs);
    // How long a packet of `stream` may wait for the other one.
    uint64_t holdNs(size_t stream) const;

    InterleaveHolds m_holds;
    Line m_lines[2];
};
