#pragma once
// The chat's fixed values, each with the reason for it.

namespace chat::tuning {

// The chat view writes its queue on a timer, so a burst of messages never
// freezes the window: one tick every 200 ms.
constexpr int kAppendIntervalMs = 200;
// While at most this many messages wait (one second's worth), each tick
// writes one: lines appear one by one.
constexpr int kSteadyQueueLength = 5;
// A longer queue is written off within about this many ticks, so a burst
// never falls further and further behind...
constexpr int kBurstDrainTicks = 5;
// ...but never more than this many messages in one tick, which bounds the
// work of one turn of the event loop.
constexpr int kMaxMessagesPerTick = 50;
// The view is emptied after this many messages, which bounds the document
// (pictures included).
constexpr int kClearAfterMessages = 500;

// A reader who scrolled up by more than this keeps his place.
constexpr int kStickToBottomSlack = 5;

// Gift pictures in a chat line fit this square.
constexpr int kGiftPictureSize = 25;

// A gift picture that fails to download is asked for again after 2 s, then
// after twice the wait before, at most 30 s; after four failed retries it is
// skipped until the next start, so one broken address neither stalls the
// other pictures nor floods the network.
constexpr int kGiftRetryFirstMs = 2000;
constexpr int kGiftRetryMaxMs = 30000;
constexpr int kGiftRetries = 4;

// Copies of emotion pictures for other programs, in the user's private
// temporary folder.
constexpr const char* kEmotionCopyFolder = "D848697045514c35BB67F35F49BA3662";

} // namespace chat::tuning
