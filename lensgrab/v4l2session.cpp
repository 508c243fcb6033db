/*
 * Streams from a V4L2 node through mapped buffers shared between the driver, a reader thread and
 * the engine's tick. The order is setFormat(), prepareStream(), start(), and stop() at the end; as
 * stop() gives up the buffers, another start() needs prepareStream() first. The reader polls the
 * node and the wake eventfd, and takeFilledBuffer() makes each good buffer the current sample
 * while requeueing the one before. copyLatestSample() copies under the lock on m_current, which
 * keeps the reader from recycling the buffer being read.
 */
#include "v4l2session.h"

#include "kxbytearray.h"
#include "logger.h"
#include "lensgrabtuning.h"
#include "v4l2answers.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Fewer buffers than this cannot stream while one is held back.
constexpr unsigned int kMinBufferCount = 2;

} // namespace

V4l2Session::MappedBuffer::~MappedBuffer()
{
    if (m_start != MAP_FAILED && m_start)
        ::munmap(m_start, m_length);
}

// The source is left with a null start, so its destructor unmaps nothing and the mapping has one
// owner.
V4l2Session::MappedBuffer::MappedBuffer(MappedBuffer&& other) noexcept
    : m_start(std::exchange(other.m_start, nullptr)), m_length(std::exchange(other.m_length, 0))
{
}

V4l2Session::V4l2Session(V4l2DeviceNode node) : m_node(std::move(node)) {}

V4l2Session::~V4l2Session()
{
    // The reader runs on this object's members, and destroying a std::thread that is still
    // joinable ends the program, so it is joined here.
    stop();
}

// Comes before prepareStream(), because the driver sizes its buffers by the format in force.
int V4l2Session::setFormat(const lensgrab::CameraMode& mode)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(mode.width);
    format.fmt.pix.height = uint32_t(mode.height);
    format.fmt.pix.pixelformat = mode.nativeCode;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    const int result = m_node.ask(VIDIOC_S_FMT, &format);
    if (result != 0) {
        logError("V4l2Session::setFormat VIDIOC_S_FMT failed, path = %s, error = %s", m_node.path().c_str(),
                 V4l2DeviceNode::errorText(result));
        return result;
    }
    // The driver has overwritten `format` with what it really set. The mode is remembered only
    // when that matches exactly.
    const int checked = lensgrab::v4l2::checkFormatAnswer(mode, format.fmt.pix);
    if (checked == 0)
        m_mode = mode;
    return checked;
}

int V4l2Session::prepareStream()
{
    releaseBuffers();
    v4l2_requestbuffers request{};
    request.count = lensgrab::tuning::kV4l2BufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    int result = m_node.ask(VIDIOC_REQBUFS, &request);
    if (result != 0) {
        logError("V4l2Session::prepareStream VIDIOC_REQBUFS failed, path = %s, error = %s", m_node.path().c_str(),
                 V4l2DeviceNode::errorText(result));
        return result;
    }
    // The driver writes back how many buffers it granted, perhaps 3 instead of the 4 asked for,
    // and that figure is used from here on.
    if (request.count < kMinBufferCount) {
        logError("V4l2Session::prepareStream too few buffers, path = %s, count = %u", m_node.path().c_str(),
                 request.count);
        releaseBuffers();
        return ENOMEM;
    }
    m_buffers.reserve(request.count);
    for (unsigned int index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        result = m_node.ask(VIDIOC_QUERYBUF, &buffer);
        void* start = result == 0 ? ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_node.fd(),
                                           buffer.m.offset)
                                  : MAP_FAILED;
        if (start == MAP_FAILED) {
            // A failed query keeps its own error; errno is read only when the mapping was what
            // failed.
            result = result != 0 ? result : errno;
            logError("V4l2Session::prepareStream buffer %u unusable, path = %s, error = %s", index,
                     m_node.path().c_str(), V4l2DeviceNode::errorText(result));
            releaseBuffers();
            return result;
        }
        m_buffers.emplace_back(start, buffer.length);
    }
    // The driver can fill only queued buffers, so all are queued before streaming starts.
    // Positions in m_buffers equal the driver's indices, which lets takeFilledBuffer() use a
    // returned index directly.
    for (unsigned int index = 0; index < m_buffers.size(); ++index)
        queueBuffer(index);
    return 0;
}

int V4l2Session::start()
{
    if (m_buffers.empty())
        return EINVAL;
    // A fresh eventfd starts at 0. The reader never drains it, so one kept from an earlier run
    // would still be readable and end the new reader at once.
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wake.isValid())
        return errno;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int result = m_node.ask(VIDIOC_STREAMON, &type);
    if (result != 0) {
        logError("V4l2Session::start VIDIOC_STREAMON failed, path = %s, error = %s", m_node.path().c_str(),
                 V4l2DeviceNode::errorText(result));
        return result;
    }
    // Set before the thread is made, so that stop() in the handler below turns the stream off even
    // though there is no reader to join.
    m_streaming = true;
    try {
        m_reader = std::thread(&V4l2Session::readLoop, this);
    } catch (const std::system_error& e) {
        logError("V4l2Session::start reader thread failed, error = %s", e.what());
        stop();
        return EAGAIN;
    }
    return 0;
}

// Can be called repeatedly, but not from the reader, which would wait for itself. The reader is
// joined before the buffers go, since it uses them. A reader that already ended by itself is still
// joinable and is joined at once.
void V4l2Session::stop()
{
    if (m_reader.joinable()) {
        const uint64_t one = 1;
        if (::write(m_wake.get(), &one, sizeof one) != sizeof one)
            logError("V4l2Session::stop cannot wake the reader, error = %s", V4l2DeviceNode::errorText(errno));
        m_reader.join();
    }
    if (m_streaming) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_node.ask(VIDIOC_STREAMOFF, &type);
        m_streaming = false;
    }
    releaseBuffers();
}

// Expects no reader to be running. The current sample is cleared first, so copyLatestSample()
// finds index -1 and returns 0 instead of reading an unmapped buffer.
void V4l2Session::releaseBuffers()
{
    *m_current.lock() = Current();
    if (m_buffers.empty())
        return;
    // Mappings go before the driver may free its buffers.
    m_buffers.clear();
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_node.ask(VIDIOC_REQBUFS, &request);
}

void V4l2Session::queueBuffer(unsigned int index)
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    const int result = m_node.ask(VIDIOC_QBUF, &buffer);
    if (result != 0)
        logError("V4l2Session::queueBuffer VIDIOC_QBUF failed, index = %u, error = %s", index,
                 V4l2DeviceNode::errorText(result));
}

void V4l2Session::readLoop()
{
    // The name `top -H` and a profiler show.
    ::pthread_setname_np(::pthread_self(), "velvane-camera");
    pollfd waits[2] = {{m_node.fd(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            logError("V4l2Session::readLoop poll failed, error = %s", V4l2DeviceNode::errorText(errno));
            return;
        }
        // The wake is looked at before the camera, so stop() takes effect even when another buffer
        // is ready.
        if (waits[1].revents)
            return;
        if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Unplugged: the last sample stays the current one.
            logError("V4l2Session::readLoop the camera stopped delivering, path = %s", m_node.path().c_str());
            return;
        }
        if (waits[0].revents & POLLIN)
            takeFilledBuffer();
    }
}

void V4l2Session::takeFilledBuffer()
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    const int result = m_node.ask(VIDIOC_DQBUF, &buffer);
    if (result != 0) {
        // The node is non-blocking, so EAGAIN only means that no buffer was ready after all.
        if (result != EAGAIN)
            logError("V4l2Session::readLoop VIDIOC_DQBUF failed, error = %s", V4l2DeviceNode::errorText(result));
        return;
    }
    if (buffer.index >= m_buffers.size())
        return;
    // A damaged picture goes straight back to the driver and the previous sample stays current.
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) {
        queueBuffer(buffer.index);
        return;
    }
    // With buffer 1 current and buffer 2 just filled, 2 becomes current and 1 is queued again. For
    // the first picture the old index is -1 and nothing goes back. The swap needs the lock, but
    // the requeueing does not: by then no copy can be using the old buffer.
    int handBack = -1;
    {
        auto current = m_current.lock();
        handBack = current->index;
        current->index = int(buffer.index);
        // The byte count comes from the driver and is capped at the mapped length, so the later
        // copy stays inside the mapping.
        current->bytes = std::min<size_t>(buffer.bytesused, m_buffers[buffer.index].length());
    }
    if (handBack >= 0)
        queueBuffer(unsigned(handBack));
}

// Returns the picture's bytes without the padding, or 0 with `sample` untouched when there is no
// picture yet. For 50000 bytes and 64 of padding, `sample` is sized 50064 and 50000 is returned.
// Calling again before a new picture arrives copies the same one. The lock is held through the
// copy, so a long copy delays the reader's swap.
int V4l2Session::copyLatestSample(KxByteArray& sample, int paddingBytes)
{
    const auto current = m_current.lock();
    if (current->index < 0 || current->bytes == 0)
        return 0;
    const int bytes = int(current->bytes);
    sample.resize(bytes + paddingBytes);
    char* to = sample.data();
    std::memcpy(to, m_buffers[size_t(current->index)].start(), size_t(bytes));
    std::memset(to + bytes, 0, size_t(paddingBytes));
    return bytes;
}
