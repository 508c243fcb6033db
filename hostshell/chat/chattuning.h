#pragma once
// The chat's fixed values, each with the reason for it.

#include <QtGlobal>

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
// ...and never more than this many characters of names and words in one
// tick (or one message, when a message alone is longer): a tick of this
// many took about 5 ms of the GUI thread here (the chat benchmark), far
// from a stall the reader would notice.
constexpr int kMaxCharactersPerTick = 8192;
// The view is emptied after this many messages, which bounds the document
// (pictures included).
constexpr int kClearAfterMessages = 500;

// What a viewer's name and words may hold once they reach a chat view. The
// platform's own names are at most 20 characters and its input takes 200:
// these keep every real name and line whole, while one line stays a few
// rows of the view and a burst of them a small part of memory.
constexpr int kMaxNameCharacters = 64;
constexpr int kMaxTextCharacters = 512;
// Combining marks stacked on one character: real scripts use up to three or
// four; a longer stack draws over the lines around it.
constexpr int kMaxCombiningMarksInARow = 4;

// Messages waiting for the view. More than a full view's worth is never
// read: the view empties itself after kClearAfterMessages, so the oldest of
// a longer queue would be wiped by the messages behind them. Above either
// bound the oldest unwritten messages are dropped (and counted in the log).
constexpr int kMaxQueuedMessages = kClearAfterMessages;
constexpr qsizetype kMaxQueuedBytes = 2 * 1024 * 1024;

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
