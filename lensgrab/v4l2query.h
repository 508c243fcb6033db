#pragma once
// One question to a V4L2 device and its answer: an ioctl on a device node,
// or a recorded answer in tests.

namespace lensgrab {

class V4l2Query {
public:
    virtual ~V4l2Query() = default;
    // Asks `request` with `arg` filled in and filled out: 0, or the errno of
    // the refusal (EINVAL ends every enumeration).
    virtual int ask(unsigned long request, void* arg) = 0;
};

} // namespace lensgrab
