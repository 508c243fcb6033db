#pragma once
// A frame lent through a call that its receiver may keep past the call. The
// lender writes nothing into a kept frame and keeps its pixels valid until
// the receiver gives it back; meanwhile the receiver may draw into them (the
// lender fills the frame anew before it lends it again). The lender has few
// frames and cannot fill one that is kept: a receiver gives a frame back as
// soon as it is done with it.

namespace KxVelvane {

class FrameLease {
public:
    // Inside the call that lends the frame, at most once: the frame is kept
    // from then on. False when it cannot be kept; it is then lent for the
    // call only.
    virtual bool keep() = 0;
    // Any thread, once after keep() returned true: the frame goes back to the
    // lender, and the lease is not touched again.
    virtual void giveBack() = 0;

protected:
    ~FrameLease() = default;
};

} // namespace KxVelvane
