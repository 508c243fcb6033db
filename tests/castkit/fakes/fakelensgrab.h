#pragma once
// A camera engine that notes its calls, offers two cameras, and sends a
// camera picture when a test asks for one.

#include "fakes_global.h"
#include "ilensgrab.h"

class FAKES_EXPORT FakeLensgrab final : public KxVelvane::ILensgrab {
public:
    static FakeLensgrab* create();

    void release() override;
    bool startCapture(const std::wstring& device, int srcWidth, int srcHeight, int outWidth, int outHeight, int fps,
                      bool manual) override;
    void stopCapture() override;
    bool getVideoDevices(std::vector<std::wstring>& names) override;
    void getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes) override;
    void setOutputSize(int width, int height) override;
    void grabFrame() override;
    void setFps(int fps) override;
    void pauseCapture() override;
    void showPropertyPage() override;

    // One picture of that size on the calling thread.
    void emitFrame(int width, int height);

private:
    FakeLensgrab() = default;
    ~FakeLensgrab() override = default;
};
