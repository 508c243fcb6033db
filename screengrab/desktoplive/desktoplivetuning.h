#pragma once
// Times and sizes of the desktop-live windows, in one place.

namespace screengrab::tuning {

// The region box hands its new rectangle on once it has rested this long, so
// a drag across the screen reconfigures the capture once, not per step.
constexpr int kRegionPostDelayMs = 500;
// How often the toolbar and mini bar are put back on top of other windows.
constexpr int kTopmostIntervalMs = 1000;
// How often the box looks where its followed window went: ten times a second
// keeps it on the window while that is dragged.
constexpr int kFollowIntervalMs = 100;
// How often the box's band redraws its CPU load.
constexpr int kCpuCheckIntervalMs = 1000;
// The live-time and recording counters tick once a second.
constexpr int kLiveClockTickMs = 1000;
// The settings window hides before the capture is set up, so it is not in
// the first frames.
constexpr int kPrepareAfterAcceptMs = 300;
// How long closing the settings window waits for its window search; a
// search still running after that ends on its own and delivers nothing.
constexpr int kWindowSearchJoinMs = 1000;

// Status tips.
constexpr int kTipShortMs = 5000;
constexpr int kTipNetworkMs = 10000;
// Tips that stay until another replaces them (three hours).
constexpr int kTipUntilReplacedMs = 10800000;

// The live title is short enough for the platform's room list.
constexpr int kLiveTitleMaxLength = 30;

// The box's own smallest size when dragged by hand; a smaller pick keeps
// its own size.
constexpr int kRegionBoxMinimumSide = 100;

// The band's texts on a band too narrow for all of them at their usual
// places: two texts this far apart still read as two.
constexpr int kBandTextGapPx = 4;
// Blank pixels at the band's right end, as the live time leaves there.
constexpr int kBandTextRightMarginPx = 5;
// Less room than this for the viewers and CPU load shows nothing useful
// of them once shortened: they are left out.
constexpr int kShortestStatusTextPx = 40;

// A side of a followed window's frame larger than this is not a title bar
// or a border; such a frame is taken as none, so the band does not stray.
constexpr int kMostFrameSidePx = 200;

} // namespace screengrab::tuning
