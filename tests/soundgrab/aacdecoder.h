#pragma once
// Decodes raw AAC frames back to interleaved float for tests, with
// libavcodec's decoder configured from an AudioSpecificConfig.

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace soundgrabtest {

class AacDecoder {
public:
    explicit AacDecoder(const std::string& audioSpecificConfig);
    ~AacDecoder();
    AacDecoder(const AacDecoder&) = delete;
    AacDecoder& operator=(const AacDecoder&) = delete;

    bool isOpen() const { return m_context != nullptr; }
    int sampleRate() const;
    int channels() const;
    // Appends the decoded frames (interleaved) to out; false on a decode error.
    bool decode(const uint8_t* frame, size_t length, std::vector<float>& out);

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

} // namespace soundgrabtest
