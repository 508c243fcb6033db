#pragma once
// A V4L2 camera streaming into memory-mapped buffers. A reader thread takes
// each filled buffer from the driver and keeps the newest one back as the
// current sample, handing the one before it back to the driver; a copy of
// the current sample is what the engine's tick takes.

#include "camerasession.h"
#include "locked.h"
#include "uniquefd.h"
#include "v4l2devicenode.h"

#include <thread>
#include <vector>

class V4l2Session final : public lensgrab::CameraSession {
public:
    explicit V4l2Session(V4l2DeviceNode node);
    ~V4l2Session() override;
    V4l2Session(const V4l2Session&) = delete;
    V4l2Session& operator=(const V4l2Session&) = delete;

    int setFormat(const lensgrab::CameraMode& mode) override;
    int prepareStream() override;
    int start() override;
    void stop() override;
    int copyLatestSample(KxByteArray& sample, int paddingBytes) override;

private:
    // One driver buffer mapped into our memory.
    class MappedBuffer {
    public:
        MappedBuffer(void* start, size_t length) : m_start(start), m_length(length) {}
        ~MappedBuffer();
        MappedBuffer(MappedBuffer&& other) noexcept;
        MappedBuffer& operator=(MappedBuffer&&) = delete;
        MappedBuffer(const MappedBuffer&) = delete;

        const void* start() const { return m_start; }
        size_t length() const { return m_length; }

    private:
        void* m_start;
        size_t m_length;
    };

    void readLoop();
    void takeFilledBuffer();
    void queueBuffer(unsigned int index);
    void releaseBuffers();

    V4l2DeviceNode m_node;
    lensgrab::CameraMode m_mode;
    std::vector<MappedBuffer> m_buffers;  // fixed while the reader runs
    kxplat::UniqueFd m_wake;              // an eventfd that ends the reader
    std::thread m_reader;
    bool m_streaming = false;

    // The current sample: the reader sets it, the tick copies it.
    struct Current {
        int index = -1;  // its buffer, kept out of the driver's queue
        size_t bytes = 0;
    };
    Locked<Current> m_current;
};
