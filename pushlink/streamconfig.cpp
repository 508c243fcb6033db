/*
 * Reads an AAC AudioSpecificConfig, highest bit first, just far enough to learn the sample rate
 * and channel count.
 */
#include "streamconfig.h"

namespace {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(size * 8) {}
    // Fails without moving on when fewer than `count` bits are left.
    bool read(unsigned count, uint32_t& value)
    {
        if (m_pos + count > m_bits)
            return false;
        value = 0;
        for (unsigned i = 0; i < count; ++i, ++m_pos)
            value = (value << 1) | ((m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1u);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

constexpr int kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};

} // namespace

bool parseAudioSpecificConfig(const uint8_t* data, size_t size, AudioConfig& out)
{
    BitReader bits(data, size);
    uint32_t objectType = 0;
    uint32_t rateIndex = 0;
    uint32_t channels = 0;
    if (!bits.read(5, objectType))
        return false;
    // Type 31 means the real type follows in six more bits; they are read only to get past them.
    if (objectType == 31) {
        uint32_t extension = 0;
        if (!bits.read(6, extension))
            return false;
    }
    if (!bits.read(4, rateIndex))
        return false;
    int rate = 0;
    // The bytes 12 10 give type 2, index 4 and channels 2: 44100 Hz stereo. Index 15 puts the rate
    // itself in the next 24 bits; 13 and 14 leave it 0, which is refused below.
    if (rateIndex == 15) {
        uint32_t explicitRate = 0;
        if (!bits.read(24, explicitRate))
            return false;
        rate = static_cast<int>(explicitRate);
    } else if (rateIndex < 13) {
        rate = kSampleRates[rateIndex];
    }
    if (!bits.read(4, channels))
        return false;
    // Configuration 7 carries 8 channels; 0 (defined in the stream) and the
    // reserved values are not something we can describe in a header.
    const int channelCount = channels == 7 ? 8 : static_cast<int>(channels);
    if (rate <= 0 || channelCount <= 0 || channels > 7)
        return false;
    // Written only after every check, so a failure leaves `out` untouched.
    out.asc.assign(reinterpret_cast<const char*>(data), size);
    out.sampleRate = rate;
    out.channels = channelCount;
    return true;
}
