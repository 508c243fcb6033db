#pragma once
// AAC-LC at 44.1 kHz stereo through libavcodec's own encoder. Blocks are
// gathered until one AAC frame (1024 frames) is there; each call encodes at
// most one frame. Packets carry the two FLV audio tag bytes 0xAF 0x01 before
// the raw frame, the header 0xAF 0x00 before the AudioSpecificConfig. The
// encoder's first packet (its priming frame) is thrown away, and a stamp
// queue carries the input stamps across the encoder's delay.

#include "audioencoder.h"
#include "stampqueue.h"

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class AACEncoder : public AudioEncoder {
public:
    explicit AACEncoder(int bitrateKbps);
    ~AACEncoder() override;

    bool EncodeBlock(float* samples, unsigned frames, EncodedPacket& packet, uint64_t& stamp) override;
    // The frames in the encoder's delay (a part frame still gathering is
    // left out).
    bool FlushPacket(EncodedPacket& packet, uint64_t& stamp) override;
    void GetStreamHeader(EncodedPacket& header) override;
    unsigned GetFrameSize() const override;
    int GetBitRate() const override { return m_bitrateKbps; }
    const char* GetCodec() const override { return "AAC"; }
    std::string GetInfoString() const override;

    bool isOpen() const { return m_context != nullptr; }

private:
    struct ContextFree {
        void operator()(AVCodecContext* context) const;
    };
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };

    // Hands one frame of inputBuffer to the codec; answers the size of the
    // packet copied to outputBuffer (0 for none).
    unsigned encodeFrame();
    // Copies the packet the codec handed out to outputBuffer: its size, 0
    // when it does not fit or is the priming frame, which is thrown away.
    unsigned takePacket();
    // The packet in outputBuffer, `length` bytes after its prefix, goes out with `stamp`.
    void answer(unsigned length, uint64_t stamp, EncodedPacket& packet);
    // One log line per run of failures: the audio thread encodes 43 frames a second.
    void logFailure(const char* what, int code);

    int m_bitrateKbps;
    bool m_dropNextPacket = true;
    bool m_firstCall = true;
    bool m_failureLogged = false;
    bool m_draining = false;
    uint64_t m_lastStamp = 0;  // of the last packet answered
    std::unique_ptr<AVCodecContext, ContextFree> m_context;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    unsigned m_inputSamples;
    std::vector<float> m_inputBuffer;
    size_t m_bufferedSamples = 0;
    std::vector<char> m_outputBuffer;
    std::vector<char> m_header;
    StampQueue m_stampQueue;
    uint64_t m_nextStamp = 0;
};

// A new encoder (the engine uses 128 kbit/s).
std::unique_ptr<AudioEncoder> createAACEncoder(int bitrateKbps);

// The two-byte AudioSpecificConfig of AAC-LC at 44.1 kHz, stereo: 0x12 0x10.
std::vector<char> aacLcAudioSpecificConfig(unsigned sampleRate, unsigned channels);
