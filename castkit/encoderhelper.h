#pragma once
// Drives the H.264 encoder: opens it with the live, reconfigures it when the
// settings change, encodes each composed frame on the scene engine's output
// thread, and hands the encoded frames with their stream header to the
// publisher.

#include "enginehelper.h"
#include "iavcpress.h"

#include <atomic>
#include <string>

class EncoderHelper : public EngineHelper<KxVelvane::IAvcpress> {
public:
    explicit EncoderHelper(Castkit& castkit);
    ~EncoderHelper() override;

    // Loads libavcpress.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);

    // The facade's and the publisher's key-frame requests.
    void requestKeyFrame(int delayMs);
    // The scene engine's output thread.
    void encodeFrame(unsigned char* bgra, unsigned int bytesPerLine, KxVelvane::KXSize size,
                     unsigned long timestampMs);

private:
    void onEncodedFrame(const std::string& header, unsigned char* data, unsigned int length, unsigned int pts,
                        unsigned int dts, bool keyFrame, int priority);
    void on_sigLiveStart();
    void on_sigLiveStop();
    void onSettingsChanged();

    // The last header handed to the publisher; output thread only.
    std::string m_lastHeader;
    // Since the live started: encoded frames, and those the publisher took.
    std::atomic<unsigned> m_framesEncoded{0};
    std::atomic<unsigned> m_framesSent{0};
};
