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

// --- Gift pictures: fetching, decoding and holding them ---
// A few pictures are fetched at once, so a bad or hung address holds one
// slot and not the queue; few enough that a list of many gifts does not
// flood the platform's picture host.
constexpr int kGiftFetchesInFlight = 4;
// A picture fetch still running after this long fails and frees its slot:
// a picture of tens of KB takes well under a second on any working link.
constexpr int kGiftFetchTimeoutMs = 10000;
// A failed address is asked for again after 2 s, then after twice the wait
// before, at most 30 s, each address on its own; after four failed retries
// it is skipped until the next start, so one broken address neither stalls
// the other pictures nor floods the network.
constexpr int kGiftRetryFirstMs = 2000;
constexpr int kGiftRetryMaxMs = 30000;
constexpr int kGiftRetries = 4;
// A gift picture is some tens of KB; a larger body is not a gift picture and
// is cut off before it fills the memory.
constexpr qint64 kGiftMaxDownloadBytes = 2 * 1024 * 1024;
// The most a picture may take decoded at its full size before it is scaled
// to the shown size (1024 x 1024 at 4 bytes a pixel); a header that promises
// more is refused before any decoding, whatever its file size.
constexpr qint64 kGiftMaxDecodeBytes = 4 * 1024 * 1024;
// Gift lists hold dozens of gifts: beyond this many pictures the rest show
// none, so a hostile list cannot grow the held pictures without end...
constexpr int kGiftMaxPictures = 512;
// ...and all held pictures together (kept at the shown size, at most
// kGiftPictureSize squared at 4 bytes a pixel each) stay within this.
constexpr qint64 kGiftMaxHeldBytes = qint64(kGiftMaxPictures) * kGiftPictureSize * kGiftPictureSize * 4;

// Copies of emotion pictures for other programs, in the user's private
// temporary folder.
constexpr const char* kEmotionCopyFolder = "D848697045514c35BB67F35F49BA3662";

} // namespace chat::tuning
