#pragma once
// The framed, keyed byte stream that hides every API body:
//
//   "m90" | type (1) | salt (4, most significant first) | payload (n) | check (2)
//
// Each payload byte is XORed with an 8-byte keystream state that is renewed
// before every eighth position from the 16 key bytes, the salt and four
// addends; the two check bytes carry the XOR of the plain payload. This only
// hides the body from a casual look: it is no encryption and no signature.

#include "scramblebuffer.h"

#include <array>
#include <cstdint>
#include <string>

// What the keystream needs besides the key: the key that replaces one
// shorter than 16 characters, and the four addends.
struct ScrambleConstants {
    std::string fallbackKey;
    std::array<uint8_t, 4> addends;
};

// Result codes.
enum ScrambleResult {
    ScrambleOk = 0,
    ScrambleBadInput = -1,       // type above 255; frame too short or without magic
    ScrambleNoRoom = -2,         // output too small, or no memory for it
    ScrambleNoInput = -3,        // null input or nothing to do
    ScrambleCheckMismatch = -4,  // the check bytes do not match the payload
};

// A salt from a millisecond tick: its low 32 bits mixed one to one, so that
// no two of 2^32 ticks in a row share a salt and nearby ones look unrelated.
uint32_t makeScrambleSalt(uint64_t tickMs);
// The same from the clock's tick now.
uint32_t makeScrambleSalt();

// The process's constants (fallback key and addends of the protocol settings).
ScrambleConstants currentScrambleConstants();

// The frame of `input` under `key`; `*outputLength` holds the capacity on
// entry and inputLength + 10 on success.
int scrambleEncode(unsigned int type, const char* key, const unsigned char* input, int inputLength,
                   unsigned char* output, int* outputLength);
// The payload of a frame under `key`; `*outputLength` holds the capacity on
// entry and changes only on success.
int scrambleDecode(const char* key, const unsigned char* input, int inputLength, unsigned char* output,
                   int* outputLength);

// The same with every input given, for the codec and for tests.
int scrambleEncodeWith(const ScrambleConstants& constants, uint32_t salt, unsigned int type, const char* key,
                       const unsigned char* input, int inputLength, unsigned char* output, int* outputLength);
int scrambleDecodeWith(const ScrambleConstants& constants, const char* key, const unsigned char* input,
                       int inputLength, unsigned char* output, int* outputLength);

// scrambleEncode with type 14 and the request key.
int scrambleEncodeRequest(const unsigned char* input, int inputLength, unsigned char* output, int* outputLength);
// Release the buffer, then fill it: a request frame of the input, or the
// payload of a reply frame under the response key. -3 for a null or empty
// input, -2 when the bytes cannot be allocated.
int scrambleEncodeToBuffer(ScrambleBuffer& buffer, const unsigned char* input, int inputLength);
int scrambleDecodeToBuffer(ScrambleBuffer& buffer, const unsigned char* input, int inputLength);
