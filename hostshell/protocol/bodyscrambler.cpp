/*
 * Turns request bodies into scrambled frames and reply frames back into bodies. The buffer
 * functions allocate room and pass the bytes down, with settings and salt joining on the way, to
 * the two With functions, which do the byte work from their arguments alone. Both directions run
 * the same Keystream, so a second XOR restores the plain bytes. The salt travels in the frame; key
 * and constants must already agree on both sides.
 */
#include "bodyscrambler.h"

#include "protocolsettings.h"
#include "protocoltuning.h"

#include "pubfunc.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kMagic[3] = {0x6D, 0x39, 0x30};  // "m90"
constexpr int kHeaderBytes = 8;
constexpr int kCheckBytes = 2;
constexpr int kFrameOverheadBytes = kHeaderBytes + kCheckBytes;
constexpr int kKeystreamBytes = 8;
constexpr size_t kKeyBytes = protocol::tuning::kScrambleKeyBytes;

// The keystream of one frame.
class Keystream {
public:
    // The constants and the key must outlive the stream, because m_key may point into either; the
    // salt and the addends are copied.
    Keystream(const ScrambleConstants& constants, const char* key, const unsigned char salt[4])
        : m_key(chooseKey(constants, key)), m_addends(constants.addends)
    {
        std::memcpy(m_salt, salt, sizeof m_salt);
        for (int j = 0; j < kKeystreamBytes; ++j)
            m_state[j] = m_key[j];
    }

    // The byte for payload position i; positions come in order from 0.
    unsigned char byteAt(int position)
    {
        // Position 0 renews too. Positions 0 to 7 share the first renewal and 8 to 15 the second,
        // so skipping or repeating a multiple of 8 would put the two sides out of step.
        if (position % kKeystreamBytes == 0)
            renew();
        return m_state[position % kKeystreamBytes];
    }

    unsigned char state(int j) const { return m_state[j]; }

private:
    // A null or short key gives way to the configured fallback, and that one, if too short as
    // well, to the built-in key. The length matters because renew() reads up to m_key[15].
    static const unsigned char* chooseKey(const ScrambleConstants& constants, const char* key)
    {
        if (!key || std::strlen(key) < kKeyBytes)
            key = constants.fallbackKey.size() >= kKeyBytes ? constants.fallbackKey.c_str()
                                                            : protocol::tuning::kDefaultFallbackKey;
        return reinterpret_cast<const unsigned char*>(key);
    }

    // Adds onto the previous state modulo 256, so each renewal builds on the one before. With
    // state byte 0x61, key byte 0x69 and salt byte 0x01, the first renewal gives 0xCB and the
    // second 0x35.
    void renew()
    {
        for (int j = 0; j < 4; ++j)
            m_state[j] = static_cast<unsigned char>(m_state[j] + m_key[8 + j] + m_salt[j]);
        for (int j = 4; j < 8; ++j)
            m_state[j] = static_cast<unsigned char>(m_state[j] + m_key[8 + j] + m_salt[j - 4] + m_addends[j - 4]);
    }

    const unsigned char* m_key;
    std::array<uint8_t, 4> m_addends;
    unsigned char m_salt[4];
    unsigned char m_state[kKeystreamBytes];
};

} // namespace

uint32_t makeScrambleSalt(uint64_t tickMs)
{
    using namespace protocol::tuning;
    // Ticks 5 and 2^32 + 5 give the same salt. The steps below can each be undone only while the
    // multipliers are odd; an even one would let different ticks collide.
    uint32_t x = static_cast<uint32_t>(tickMs);
    x ^= x >> kSaltMixShift1;
    x *= kSaltMixMultiplier1;
    x ^= x >> kSaltMixShift2;
    x *= kSaltMixMultiplier2;
    x ^= x >> kSaltMixShift1;
    return x;
}

uint32_t makeScrambleSalt()
{
    return makeScrambleSalt(pubfunc::getQPCTimeMS());
}

ScrambleConstants currentScrambleConstants()
{
    const auto settings = protocol::ProtocolSettings::current();
    return {settings->fallbackKey(), settings->scrambleAddends()};
}

int scrambleEncodeWith(const ScrambleConstants& constants, uint32_t salt, unsigned int type, const char* key,
                       const unsigned char* input, int inputLength, unsigned char* output, int* outputLength)
{
    if (type > 255)
        return ScrambleBadInput;
    if ((!input && inputLength > 0) || inputLength < 0 || !outputLength)
        return ScrambleNoInput;
    // Compared in 64 bits, since inputLength + 10 can pass the largest int. On failure
    // *outputLength keeps the capacity and does not tell the size needed.
    if (!output || static_cast<long long>(*outputLength) < static_cast<long long>(inputLength) + kFrameOverheadBytes)
        return ScrambleNoRoom;

    const unsigned char saltBytes[4] = {static_cast<unsigned char>(salt >> 24), static_cast<unsigned char>(salt >> 16),
                                        static_cast<unsigned char>(salt >> 8), static_cast<unsigned char>(salt)};
    std::memcpy(output, kMagic, sizeof kMagic);
    output[3] = static_cast<unsigned char>(type);
    std::memcpy(output + 4, saltBytes, sizeof saltBytes);

    Keystream stream(constants, key, saltBytes);
    unsigned char folded = 0;
    for (int i = 0; i < inputLength; ++i) {
        output[kHeaderBytes + i] = input[i] ^ stream.byteAt(i);
        folded ^= input[i];
    }
    // The check bytes reuse the state of the last payload byte without advancing the stream: an
    // 8-byte payload takes one renewal, a 9-byte one takes two.
    output[kHeaderBytes + inputLength] = stream.state(0) ^ folded;
    output[kHeaderBytes + inputLength + 1] = stream.state(1) ^ folded;
    *outputLength = inputLength + kFrameOverheadBytes;
    return ScrambleOk;
}

int scrambleDecodeWith(const ScrambleConstants& constants, const char* key, const unsigned char* input,
                       int inputLength, unsigned char* output, int* outputLength)
{
    if (!input || !outputLength)
        return ScrambleNoInput;
    // The shortest frame is 10 bytes with an empty payload. Testing this first keeps payloadLength
    // from going negative.
    if (inputLength < kFrameOverheadBytes || std::memcmp(input, kMagic, sizeof kMagic) != 0)
        return ScrambleBadInput;
    const int payloadLength = inputLength - kFrameOverheadBytes;
    if ((!output && payloadLength > 0) || *outputLength < payloadLength)
        return ScrambleNoRoom;

    Keystream stream(constants, key, input + 4);
    unsigned char folded = 0;
    for (int i = 0; i < payloadLength; ++i) {
        const unsigned char plain = input[kHeaderBytes + i] ^ stream.byteAt(i);
        output[i] = plain;
        folded ^= plain;
    }
    // The payload is already in output here, so after a mismatch its contents must be ignored.
    if (input[kHeaderBytes + payloadLength] != (stream.state(0) ^ folded)
        || input[kHeaderBytes + payloadLength + 1] != (stream.state(1) ^ folded))
        return ScrambleCheckMismatch;
    *outputLength = payloadLength;
    return ScrambleOk;
}

int scrambleEncode(unsigned int type, const char* key, const unsigned char* input, int inputLength,
                   unsigned char* output, int* outputLength)
{
    return scrambleEncodeWith(currentScrambleConstants(), makeScrambleSalt(), type, key, input, inputLength, output,
                              outputLength);
}

int scrambleDecode(const char* key, const unsigned char* input, int inputLength, unsigned char* output,
                   int* outputLength)
{
    return scrambleDecodeWith(currentScrambleConstants(), key, input, inputLength, output, outputLength);
}

int scrambleEncodeRequest(const unsigned char* input, int inputLength, unsigned char* output, int* outputLength)
{
    const auto settings = protocol::ProtocolSettings::current();
    return scrambleEncode(protocol::tuning::kRequestFrameType, settings->requestKey().c_str(), input, inputLength,
                          output, outputLength);
}

int scrambleEncodeToBuffer(ScrambleBuffer& buffer, const unsigned char* input, int inputLength)
{
    // The old contents go before the input is read, so input must not point into this buffer.
    buffer.release();
    if (!input || inputLength < 1)
        return ScrambleNoInput;
    if (inputLength > INT32_MAX - kFrameOverheadBytes)
        return ScrambleNoRoom;
    int length = inputLength + kFrameOverheadBytes;
    buffer.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (!buffer.data)
        return ScrambleNoRoom;
    const int result = scrambleEncodeRequest(input, inputLength, buffer.data, &length);
    if (result != ScrambleOk) {
        buffer.release();
        return result;
    }
    buffer.length = length;
    return ScrambleOk;
}

int scrambleDecodeToBuffer(ScrambleBuffer& buffer, const unsigned char* input, int inputLength)
{
    buffer.release();
    if (!input || inputLength < 1)
        return ScrambleNoInput;
    // A payload is 10 bytes shorter than its frame, so the frame's length is always room enough.
    int length = inputLength;
    buffer.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (!buffer.data)
        return ScrambleNoRoom;
    const auto settings = protocol::ProtocolSettings::current();
    const int result = scrambleDecode(settings->responseKey().c_str(), input, inputLength, buffer.data, &length);
    // Releasing here also drops bytes decoded before a check mismatch, so no partial payload is
    // left to the caller.
    if (result != ScrambleOk) {
        buffer.release();
        return result;
    }
    buffer.length = length;
    return ScrambleOk;
}
