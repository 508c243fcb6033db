#pragma once
// Converts interleaved float sound from a device's rate to the pipeline's,
// through libswresample's polyphase sinc filter (the one ffmpeg uses). Every
// input frame is taken: what the output has no room for yet waits inside
// and comes out with the next call.

#include <memory>
#include <string>

struct SwrContext;

class Resampler {
public:
    Resampler(unsigned inputRate, unsigned outputRate, unsigned channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool isOpen() const { return m_context != nullptr; }
    // Why it did not open (empty when it did).
    const std::string& openError() const { return m_openError; }

    // Converts `frames` frames at `in` into at most `capacity` frames at
    // `out`; answers the frames written, or a negative libav error.
    int process(const float* in, unsigned frames, float* out, unsigned capacity);

    static std::string errorText(int error);

private:
    struct ContextFree {
        void operator()(SwrContext* context) const;
    };

    std::unique_ptr<SwrContext, ContextFree> m_context;
    std::string m_openError;
};
