#include "interleaver.h"

#include "timeunits.h"

#include <algorithm>
#include <utility>

namespace {

// A line's first slots: a few packets of each stream are in flight at once.
constexpr size_t kFirstSlots = 16;

bool isVideoKind(PacketKind kind)
{
    return kind == PacketKind::Video || kind == PacketKind::VideoConfig;
}

} // namespace

Interleaver::Interleaver(const InterleaveHolds& holds) : m_holds(holds) {}

void Interleaver::setStreams(bool video, bool audio)
{
    m_lines[kVideo].carried = video;
    m_lines[kAudio].carried = audio;
}

const Interleaver::Held* Interleaver::Line::firstData() const
{
    for (size_t i = 0; i < count; ++i) {
        if (at(i).packet.isData())
            return &at(i);
    }
    return nullptr;
}

void Interleaver::Line::push(MediaPacket& packet, uint64_t nowNs)
{
    if (count == slots.size()) {
        // Grown in order, the buffers moved by swapping.
        std::vector<Held> grown(slots.empty() ? kFirstSlots : slots.size() * 2);
        for (size_t i = 0; i < count; ++i)
            std::swap(grown[i], at(i));
        slots.swap(grown);
        head = 0;
    }
    Held& held = at(count);
    std::swap(held.packet, packet);
    held.takenNs = nowNs;
    held.waited = false;
    ++count;
    if (held.packet.isData() && (!reached || held.packet.dtsMs > reachedMs)) {
        reachedMs = held.packet.dtsMs;
        reached = true;
    }
}

void Interleaver::Line::pop(MediaPacket& out)
{
    std::swap(out, slots[head].packet);
    head = (head + 1) % slots.size();
    --count;
    if (count == 0)
        head = 0;
}

void Interleaver::take(MediaPacket& packet, uint64_t nowNs)
{
    const size_t stream = isVideoKind(packet.kind) ? kVideo : kAudio;
    if (packet.isData())
        noteBehind(stream, packet.dtsMs, nowNs);
    m_lines[stream].push(packet, nowNs);
}

void Interleaver::noteBehind(size_t stream, int64_t stampMs, uint64_t nowNs)
{
    Line& line = m_lines[stream];
    const Line& other = m_lines[stream == kVideo ? kAudio : kVideo];
    const uint64_t memoryNs = uint64_t(std::max(m_holds.memoryMs, 1)) * kxplat::kNsPerMs;
    if (!line.reached || nowNs >= line.behindSinceNs + memoryNs) {
        // A new period: what came before it is remembered one period more.
        line.behindBeforeMs = line.reached && nowNs < line.behindSinceNs + 2 * memoryNs ? line.behindMs : 0;
        line.behindMs = 0;
        line.behindSinceNs = nowNs;
    }
    // A packet stamped behind what the other stream has brought by now: a
    // packet of that one with its stamp has waited about so long for it,
    // and one that is still held has waited since it came.
    if (other.reached)
        line.behindMs = std::max(line.behindMs, other.reachedMs - stampMs);
    if (const Held* waiting = other.firstData(); waiting && waiting->packet.dtsMs <= stampMs)
        line.behindMs = std::max(line.behindMs, int64_t((nowNs - waiting->takenNs) / kxplat::kNsPerMs));
}

uint64_t Interleaver::holdNs(size_t stream) const
{
    const Line& other = m_lines[stream == kVideo ? kAudio : kVideo];
    int64_t holdMs = m_holds.firstMs;
    if (other.reached) {
        const int64_t behindMs = std::max(other.behindMs, other.behindBeforeMs);
        holdMs = std::min<int64_t>(behindMs + m_holds.marginMs, m_holds.mostMs);
    }
    return uint64_t(std::max<int64_t>(holdMs, 0)) * kxplat::kNsPerMs;
}

bool Interleaver::mayGo(size_t stream, uint64_t nowNs, bool flush, bool& pastLimit) const
{
    pastLimit = false;
    const Held* mine = m_lines[stream].firstData();
    if (!mine)
        return false;
    const Line& other = m_lines[stream == kVideo ? kAudio : kVideo];
    if (flush || !other.carried)
        return true;
    const int64_t stamp = mine->packet.dtsMs;
    if (const Held* theirs = other.firstData()) {
        // Both wait: the older goes, the picture first at equal stamps.
        if (stream == kVideo ? theirs->packet.dtsMs >= stamp : theirs->packet.dtsMs > stamp)
            return true;
    } else if (other.reached && other.reachedMs >= stamp) {
        // The other stream has gone past it, and its packets come in their
        // order: none older is to come.
        return true;
    }
    pastLimit = nowNs - mine->takenNs >= holdNs(stream);
    return pastLimit;
}

bool Interleaver::next(MediaPacket& packet, uint64_t nowNs, bool flush, Release* release)
{
    bool pastLimit[2] = {false, false};
    const bool go[2] = {mayGo(kVideo, nowNs, flush, pastLimit[kVideo]), mayGo(kAudio, nowNs, flush, pastLimit[kAudio])};
    size_t stream = kVideo;
    if (go[kVideo] && go[kAudio]) {
        // Both past the limit, or flushing: still the older first.
        const int64_t audioMs = m_lines[kAudio].firstData()->packet.dtsMs;
        stream = audioMs < m_lines[kVideo].firstData()->packet.dtsMs ? kAudio : kVideo;
    } else if (go[kAudio]) {
        stream = kAudio;
    } else if (!go[kVideo]) {
        // A stop: headers that no packet follows go too, last.
        for (Line& line : m_lines) {
            if (flush && line.count > 0) {
                if (release)
                    *release = Release{};
                line.pop(packet);
                return true;
            }
        }
        // Nothing goes: what is held now has waited.
        for (Line& line : m_lines) {
            for (size_t i = 0; i < line.count; ++i)
                line.at(i).waited = line.at(i).waited || line.at(i).packet.isData();
        }
        return false;
    }
    Line& line = m_lines[stream];
    const Held& first = line.at(0);
    if (release) {
        release->heldMs = int64_t((nowNs - first.takenNs) / kxplat::kNsPerMs);
        release->waited = first.waited;
        release->pastLimit = first.packet.isData() && pastLimit[stream];
        release->holdMs = int(holdNs(stream) / kxplat::kNsPerMs);
    }
    // A header at the line's head goes out first, just ahead of its packet.
    line.pop(packet);
    return true;
}

uint64_t Interleaver::limitReachedNs() const
{
    uint64_t earliest = 0;
    for (size_t stream : {kVideo, kAudio}) {
        if (const Held* held = m_lines[stream].firstData()) {
            const uint64_t at = held->takenNs + holdNs(stream);
            earliest = earliest == 0 || at < earliest ? at : earliest;
        }
    }
    return earliest;
}
