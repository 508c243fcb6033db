// The body scrambler: golden frames worked out by hand from the format,
// round trips across the renewal boundaries, damage, keys and wrappers.

#include "bodyscrambler.h"
#include "scopedprotocolsettings.h"
#include "protocoltuning.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Passed explicitly to the functions ending in With, so the tests using them do not depend on the
// settings of the process.
const ScrambleConstants kDefaults{"Zt8#qW!m2&Lp*vK0", {0x5A, 0xC3, 0x17, 0x8E}};

// Reads two digits per byte. An odd digit at the end is ignored, and a pair that does not start
// like a number makes std::stoul throw.
Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes toBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Encodes with message type 14 into a frame of exactly the needed size: 4 header bytes, 4 of salt,
// the payload and 2 check bytes, so 10 more than the payload.
Bytes encode(const ScrambleConstants& constants, uint32_t salt, const char* key, const Bytes& payload)
{
    Bytes frame(payload.size() + 10);
    // Goes in as the room available and comes back as the length written.
    int length = static_cast<int>(frame.size());
    EXPECT_EQ(scrambleEncodeWith(constants, salt, 14, key, payload.data(), static_cast<int>(payload.size()),
                                 frame.data(), &length),
              0);
    EXPECT_EQ(length, static_cast<int>(payload.size() + 10));
    return frame;
}

int decode(const ScrambleConstants& constants, const char* key, const Bytes& frame, Bytes& payload)
{
    // At least one byte is allocated, so a frame of 10 bytes or fewer still gets a real buffer.
    // The 0xEE filling makes bytes the decoder did not write stand out.
    payload.assign(frame.size() > 10 ? frame.size() - 10 : 1, 0xEE);
    int length = static_cast<int>(payload.size());
    const int result = scrambleDecodeWith(constants, key, frame.data(), static_cast<int>(frame.size()),
                                          payload.data(), &length);
    // Shrinks to the decoded length only on success; after a failure the payload is no result and
    // keeps its allocated size.
    if (result == 0)
        payload.resize(static_cast<size_t>(length));
    return result;
}

TEST(ScramblerTest, GoldenFrames)
{
    // Each frame: "m90", type 14, the salt, the payload XOR the keystream and
    // the two check bytes, computed by hand from the key bytes, the salt and
    // the addends (renewals before positions 0, 8 and 16).
    struct Case {
        const char* key;
        uint32_t salt;
        std::string payload;
        // The first keystream byte does not depend on these: in the last row 0xAB ^ '0' is 0x9B,
        // the same as in the "A" row with the default addends.
        std::array<uint8_t, 4> addends;
        // Header, salt, body and check bytes in hex. The "A" row ends in da da d5: the body byte
        // 0xDA, the first check byte 0xDA, and the second from 0x30 + 0x62 + 2 = 0x94, with 0x94 ^
        // 0x41 = 0xD5.
        const char* frame;
    };
    const Case cases[] = {
        // No payload, no renewal: the check bytes are K[0], K[1] ("e", "0").
        {"e0d4c19a5b3f6280", 0x01020304, "", kDefaults.addends, "6d39300e010203046530"},
        // S0 = 'e' + '5' + 1 = 0x9B: 'A' ^ 0x9B = 0xDA; check 0x9B ^ 'A', (('0' + 'b' + 2) ^ 'A').
        {"e0d4c19a5b3f6280", 0x01020304, "A", kDefaults.addends, "6d39300e01020304dadad5"},
        {"e0d4c19a5b3f6280", 0xDEADBEEF, "0123456789abcdefg", kDefaults.addends,
         "6d39300edeadbeef480e67bae5e67039b37727bc5c1136ddf9ff3c"},
        {"4e8d0a1c6b5f9e27", 0x00000000, "{\"state\":1}", kDefaults.addends,
         "6d39300e0000000011e51ebea2fd1f0a9a18dfda53"},
        {"Zt8#qW!m2&Lp*vK0", 0x80FF0011, "hello", kDefaults.addends, "6d39300e80ff001164fce8c81a6efb"},
        {"e0d4c19a5b3f6280", 0x01020304, "0123456789", {1, 2, 3, 4}, "6d39300e01020304aba5a8adaf5241aee9c1d0f9"},
    };
    for (const Case& c : cases) {
        const ScrambleConstants constants{kDefaults.fallbackKey, c.addends};
        // Both directions are held against the fixed frame, so a mistake made alike in encoder and
        // decoder cannot cancel itself out as it could in a round trip.
        EXPECT_EQ(encode(constants, c.salt, c.key, toBytes(c.payload)), fromHex(c.frame)) << c.frame;
        Bytes payload;
        ASSERT_EQ(decode(constants, c.key, fromHex(c.frame), payload), 0) << c.frame;
        EXPECT_EQ(payload, toBytes(c.payload));
    }
}

TEST(ScramblerTest, RoundTripsEveryLengthAcrossRenewals)
{
    // Lengths from 0 to 40 fall just below, on and just above the multiples of 8 where the
    // keystream is renewed.
    for (size_t n = 0; n <= 40; ++n) {
        Bytes payload(n);
        // 37 is odd, so the bytes of one payload all differ, and one decoded at the wrong place
        // would be noticed.
        for (size_t i = 0; i < n; ++i)
            payload[i] = static_cast<unsigned char>(i * 37 + 11);
        // The salt changes with the length, so the lengths are not all tried on one keystream.
        const Bytes frame = encode(kDefaults, 0x9E3779B9u + static_cast<uint32_t>(n), "e0d4c19a5b3f6280", payload);
        ASSERT_EQ(frame.size(), n + 10);
        EXPECT_EQ(frame[0], 'm');
        EXPECT_EQ(frame[1], '9');
        EXPECT_EQ(frame[2], '0');
        EXPECT_EQ(frame[3], 14);
        Bytes decoded;
        ASSERT_EQ(decode(kDefaults, "e0d4c19a5b3f6280", frame, decoded), 0) << n;
        EXPECT_EQ(decoded, payload) << n;
    }
}

TEST(ScramblerTest, DamagedFramesAreRefusedAndLeaveTheOutputLengthAlone)
{
    const Bytes frame = encode(kDefaults, 42, "e0d4c19a5b3f6280", toBytes("a body of some length"));
    // Starts behind the 4 header and 4 salt bytes, so a single bit is flipped in each body byte
    // and in both check bytes.
    for (size_t i = 8; i < frame.size(); ++i) {
        Bytes damaged = frame;
        damaged[i] ^= 0x20;
        Bytes out(frame.size());
        // Serves as the room offered and as a mark: an unusual number that must still be there
        // after a refusal. The buffer is resized to match, so the room is real.
        int length = 12345;
        out.resize(static_cast<size_t>(length));
        EXPECT_EQ(scrambleDecodeWith(kDefaults, "e0d4c19a5b3f6280", damaged.data(), static_cast<int>(damaged.size()),
                                     out.data(), &length),
                  ScrambleCheckMismatch)
            << i;
        EXPECT_EQ(length, 12345);
    }
    Bytes out;
    // A wrong key is reported like damage, because only the check bytes can tell.
    EXPECT_EQ(decode(kDefaults, "4e8d0a1c6b5f9e27", frame, out), ScrambleCheckMismatch);
    // Nine bytes are one fewer than the smallest frame, the 10 bytes of an empty payload, so this
    // is bad input and not a failed check.
    EXPECT_EQ(decode(kDefaults, "e0d4c19a5b3f6280", Bytes(frame.begin(), frame.begin() + 9), out), ScrambleBadInput);
    Bytes wrongMagic = frame;
    wrongMagic[2] = '1';
    EXPECT_EQ(decode(kDefaults, "e0d4c19a5b3f6280", wrongMagic, out), ScrambleBadInput);

    // Output too small, type too big.
    Bytes small(5);
    int length = 5;
    EXPECT_EQ(scrambleDecodeWith(kDefaults, "e0d4c19a5b3f6280", frame.data(), static_cast<int>(frame.size()),
                                 small.data(), &length),
              ScrambleNoRoom);
    EXPECT_EQ(length, 5);
    Bytes payload = toBytes("abc");
    // Three payload bytes need 3 + 10 = 13, so 12 is one short.
    length = 12;
    EXPECT_EQ(scrambleEncodeWith(kDefaults, 1, 14, "e0d4c19a5b3f6280", payload.data(), 3, small.data(), &length),
              ScrambleNoRoom);
    // Now the room is exactly enough, which leaves the type as the only reason to refuse: it has
    // one byte in the frame, and 256 does not fit.
    length = 13;
    Bytes room(13);
    EXPECT_EQ(scrambleEncodeWith(kDefaults, 1, 256, "e0d4c19a5b3f6280", payload.data(), 3, room.data(), &length),
              ScrambleBadInput);
}

TEST(ScramblerTest, ShortKeysUseTheFallbackAndLongKeysTheirFirstSixteenCharacters)
{
    const Bytes payload = toBytes("0123456789abcdefghij");
    // The reference is made by passing the fallback key as an ordinary key. The frames are
    // comparable only because each call uses salt 7.
    const Bytes fallback = encode(kDefaults, 7, "Zt8#qW!m2&Lp*vK0", payload);
    EXPECT_EQ(encode(kDefaults, 7, "short", payload), fallback);
    EXPECT_EQ(encode(kDefaults, 7, "", payload), fallback);
    EXPECT_EQ(encode(kDefaults, 7, nullptr, payload), fallback);
    // Whatever follows the sixteenth character has no influence on the frame.
    EXPECT_EQ(encode(kDefaults, 7, "e0d4c19a5b3f6280-and-more", payload), encode(kDefaults, 7, "e0d4c19a5b3f6280", payload));
    // A configured fallback that is itself too short gives way to the built-in one.
    const ScrambleConstants badFallback{"tiny", kDefaults.addends};
    // Gives the same frame as the reference, so the built-in key equals the fallback in kDefaults;
    // changing either one breaks this.
    EXPECT_EQ(encode(badFallback, 7, "short", payload), fallback);
}

TEST(ScramblerTest, BufferWrappersUseTheProcessKeys)
{
    protocol::ProtocolSettings settings;
    settings.setRequestKey("4e8d0a1c6b5f9e27");  // so that a request frame decodes as a reply
    // A named object, so the settings stay in force until the end of the test and not just for
    // this statement.
    const testsupport::ScopedProtocolSettings scoped(settings);

    ScrambleBuffer buffer;
    EXPECT_EQ(scrambleEncodeToBuffer(buffer, nullptr, 3), ScrambleNoInput);
    const unsigned char one = 'x';
    // A length of 0 is refused here just like a null pointer, whereas scrambleEncodeWith() turns
    // an empty payload into a 10-byte frame.
    EXPECT_EQ(scrambleEncodeToBuffer(buffer, &one, 0), ScrambleNoInput);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.length, 0);

    const Bytes payload = toBytes("{\"state\":{\"code\":2000000}}");
    ASSERT_EQ(scrambleEncodeToBuffer(buffer, payload.data(), static_cast<int>(payload.size())), 0);
    ASSERT_EQ(buffer.length, static_cast<int>(payload.size() + 10));
    EXPECT_EQ(buffer.data[3], 14);
    // A copy of the bytes, so the decoding below does not depend on what the buffer holds.
    const Bytes frame(buffer.data, buffer.data + buffer.length);

    ScrambleBuffer decoded;
    ASSERT_EQ(scrambleDecodeToBuffer(decoded, frame.data(), static_cast<int>(frame.size())), 0);
    EXPECT_EQ(Bytes(decoded.data, decoded.data + decoded.length), payload);
    // The buffer still holds the result from before; a failed decode must clear it, so that the
    // old payload cannot be taken for the new one.
    EXPECT_EQ(scrambleDecodeToBuffer(decoded, frame.data(), 9), ScrambleBadInput);
    EXPECT_EQ(decoded.data, nullptr);
    EXPECT_EQ(scrambleDecodeToBuffer(decoded, nullptr, 20), ScrambleNoInput);
}

TEST(ScramblerTest, RunsOnSeveralThreadsAtOnce)
{
    const testsupport::ScopedProtocolSettings defaults;
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread touches only its own element, so no lock is
    // needed, and the vector is read after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            // Filled with the thread's own number, so bytes that strayed in from another thread's
            // work would show up in the comparison.
            Bytes payload(300, static_cast<unsigned char>(t));
            Bytes frame(310);
            Bytes out(300);
            for (int i = 0; i < 200; ++i) {
                // Both lengths go in as room and come back as results, so they are set anew in
                // each round; 310 is the 300 payload bytes plus 10.
                int length = 310;
                int outLength = 300;
                if (scrambleEncode(14, "4e8d0a1c6b5f9e27", payload.data(), 300, frame.data(), &length) != 0
                    || scrambleDecode("4e8d0a1c6b5f9e27", frame.data(), length, out.data(), &outLength) != 0
                    || out != payload)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(ScramblerTest, SaltsOfNearbyTicksDiffer)
{
    // The salt depends on the millisecond tick only: a run of ticks gives as
    // many salts, at the clock's start, today, and across the 32-bit wrap,
    // and the mix reaches the top byte too (the ticks' own top bytes are
    // all the same).
    constexpr uint64_t kRun = 4096;
    // The last run starts 2048 ticks below the largest 32-bit value and, being 4096 long, goes on
    // past it, so a salt made from the low half alone is tried at the wrap.
    for (const uint64_t first : {uint64_t{0}, uint64_t{1'700'000'000'000}, uint64_t{0xFFFFFFFF} - kRun / 2}) {
        std::set<uint32_t> salts;
        std::set<uint32_t> topBytes;
        for (uint64_t tick = first; tick < first + kRun; ++tick) {
            salts.insert(makeScrambleSalt(tick));
            topBytes.insert(makeScrambleSalt(tick) >> 24);
        }
        EXPECT_EQ(salts.size(), kRun) << first;
        // All 256 values of the top byte have to occur among the 4096 salts, about 16 times each
        // on average.
        EXPECT_EQ(topBytes.size(), 256u) << first;
    }
}

} // namespace
