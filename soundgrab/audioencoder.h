#pragma once
// The engine's encoder: 10 ms blocks of stereo floats in, stream packets out.

#include <cstdint>
#include <string>

struct EncodedPacket {
    const char* data = nullptr;
    unsigned length = 0;
};

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // samples: frames interleaved stereo floats in -1.0 to 1.0; stamp: the
    // block's stamp in ms on input, the packet's when a packet is answered.
    // The packet's bytes are the encoder's, valid until the next call.
    virtual bool EncodeBlock(float* samples, unsigned frames, EncodedPacket& packet, uint64_t& stamp) = 0;
    // After the last block: the next packet the encoder still holds back and
    // its stamp; false once none is left. No block may follow.
    virtual bool FlushPacket(EncodedPacket& packet, uint64_t& stamp) = 0;
    // The stream header; its bytes stay valid and unchanged while the encoder lives.
    virtual void GetStreamHeader(EncodedPacket& header) = 0;
    virtual unsigned GetFrameSize() const = 0;
    virtual int GetBitRate() const = 0;
    virtual const char* GetCodec() const = 0;
    virtual std::string GetInfoString() const = 0;
};
