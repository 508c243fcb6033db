#pragma once
// Tuning constants of the scene engine, each with the reason for its value.

#include <libyuv/scale.h>

#include <cstddef>
#include <cstdint>

namespace scenemix::tuning {

// Three reusable canvases bound the memory and the delay between
// composition and encoding; the producer drops a frame rather than wait.
constexpr int kFrameSlotCount = 3;

// The watermark picture is drawn for a 1080-line canvas and scaled by
// canvas height / this.
constexpr double kWatermarkReferenceHeight = 1080.0;

// The preview is always this many pixels high; its width follows the
// output's aspect ratio.
constexpr double kPreviewHeight = 420.0;
// Preview and canvas sizes before the first setOutputSize.
constexpr int kDefaultPreviewWidth = 752;
constexpr int kDefaultPreviewHeight = 420;
constexpr int kDefaultCanvasWidth = 1280;
constexpr int kDefaultCanvasHeight = 768;
// The composition's preview size until setOutputSize replaces it.
constexpr double kInitialCombinePreviewSize = 750.0;
constexpr int kDefaultFps = 24;

// A layer's alpha is a percentage: from this value on the layer is drawn
// opaque (copied over the canvas, not mixed with it).
constexpr int kOpaqueAlphaPercent = 100;

// Pictures are kept no larger than a 720p canvas needs, and decoded at that
// size, not at their own.
constexpr int kMaxPictureWidth = 1280;
constexpr int kMaxPictureHeight = 720;
// What one picture's decode may hold; a picture whose decode would hold more
// is refused from its header. Decoded at the scene's size, a 108-megapixel
// phone photo (JPEG) and an 8000 x 6000 PNG of 8-bit colour each add some
// 20 MiB to the process (scenemix_pictures_bench); a picture that Qt
// decodes whole (an interlaced, palette, grey or 16-bit PNG, a BMP) passes
// up to some 64 megapixels of 8-bit RGB, 44 of palette or grey, 32 of RGBA
// or of 16-bit RGB, 16 of 16-bit RGBA (what it holds a pixel is in
// picturedecodecost.cpp); a progressive JPEG up to some 85. Two decoding
// threads hold twice this at most. Qt's reader is given it as its bound on
// what it allocates.
constexpr int kMaxPictureDecodeMiB = 256;
// A picture of more pixels than this is refused, whatever its decode holds:
// each of them passes the decoder at every load of the scene, on a thread
// beside the live (a PNG here some 10 ns each: 2.7 s at this bound, 15 s for
// a 4.7 MB PNG of 40000 x 40000). A 200-megapixel phone photo (16320 x
// 12240) is within it.
constexpr double kMaxPicturePixels = 16384.0 * 16384.0;
// A JPEG is read for its end marker, before it is decoded, this many bytes
// at a time: a file cut short decodes without a word, its missing part grey.
constexpr int kJpegScanChunkBytes = 64 * 1024;
// A JPEG's headers are walked this many segments at most looking for its
// frame and first scan (a phone writes some fifteen); a file that has not
// shown them by then is taken as the costliest kind.
constexpr int kMaxJpegHeaderSegments = 256;
// Scene pictures decode on this many threads of their own: beside the live
// that starts meanwhile (capture, encoder), and with two full-size decodes
// at most in memory at once.
constexpr int kPictureDecodeThreads = 2;
// A decoding thread ends this long after its last picture: pictures come in
// bursts (a live's start, a settings window), and no thread should wait
// beside a live for nothing.
constexpr int kPictureThreadIdleMs = 2000;

// A text layer's canvas rectangle is this much wider than its geometry, so
// that the glyphs of a font drawn at full size are not cut.
constexpr int kTextCanvasWidening = 30;
// A new text layer is its text's size plus these margins.
constexpr double kTextMarginWidth = 10.0;
constexpr double kTextMarginHeight = 5.0;

// A scene file is read up to this many layers: no scene built in the
// preview comes near it, and a broken count must not stall the start.
constexpr unsigned kMaxSceneLayers = 256;

// The engine's XML files (the scene file, the colour table) nest four levels;
// a file nested deeper than this is refused as broken, as the layout reader
// refuses a layout file.
constexpr int kMaxXmlDepth = 256;

// A stored text layer's font is kept no larger than this many points: far
// above the largest size offered (36), while the layer's picture, which its
// font sizes, stays far below a gigabyte whatever a damaged file says.
constexpr unsigned kMaxFontPointSize = 400;

// Layer items in the preview. A handle is a square this many pixels wide
// at each corner of a selected layer; the edges as wide resize too.
constexpr int kLayerHandleSizePx = 7;
// A resize that keeps the aspect ratio stops at this size: a smaller layer
// could no longer be grabbed inside its four handles.
constexpr int kLayerMinRatioSidePx = 30;
// An edge-by-edge resize needs the new side to exceed this (with whole-pixel
// mouse steps the smallest side is 15): two handles still fit along it.
constexpr int kLayerMinEdgeSideExclusivePx = 14;
// A camera layer's title band is this many canvas pixels high, and its
// label this many points at full scale (never below the second number).
constexpr double kCameraBandHeight = 24.0;
constexpr int kCameraBandLabelPoints = 12;
constexpr int kCameraBandMinLabelPoints = 9;
// A camera or picture change repaints the preview after this delay, when the
// new picture has reached the item; a game layer after a resize waits longer
// for its first frame at the new size.
constexpr int kCameraRepaintDelayMs = 100;
constexpr int kGameRepaintDelayMs = 500;
// A picture set from the settings dialog fits this box while its size is
// editable (a first size the user then changes with the handles).
constexpr int kEditablePictureMaxWidth = 375;
constexpr int kEditablePictureMaxHeight = 210;
// A dropped or added picture's size until its file gives one.
constexpr int kNewPictureWidth = 160;
constexpr int kNewPictureHeight = 90;
// A picture or text the user adds starts this far from the preview's
// top-left corner: where it is seen at once, clear of the edge's handles.
constexpr int kNewLayerLeftPx = 10;
constexpr int kNewLayerTopPx = 10;
// A camera the user adds: a quarter of a 720p canvas high at 4:3 (canvas
// pixels), standing on the bottom edge with its right side this far in from
// the right edge, where a game's picture least often shows what matters;
// captured at 640 x 480, a size every camera offers.
constexpr int kNewCameraWidthPx = 320;
constexpr int kNewCameraHeightPx = 240;
constexpr int kNewCameraRightInsetPx = 300;
constexpr int kNewCameraCaptureWidth = 640;
constexpr int kNewCameraCaptureHeight = 480;
// A text the user adds: large enough to read on a stream, in opaque red,
// which stands out on most pictures; in the first family when the system
// has it, else in the second, which is drawn in an installed face where it
// is missing: the scene file names one of the scene's own families, which
// every machine draws.
constexpr int kNewTextPointSize = 28;
constexpr uint32_t kNewTextColorArgb = 0xFFFF0000u;
constexpr const char* kNewTextFamily = "微软雅黑";
constexpr const char* kNewTextFallbackFamily = "华文细黑";
// At most this many of the system's families that cover Chinese are offered
// beside the scene's five: a longer list is not read, and a machine with
// every CJK font installed has hundreds.
constexpr int kMaxOfferedChineseFamilies = 40;
// The family list opens as wide as its longest name needs: the toolkit's
// list text size, and room for the row's margins and the scroll bar.
constexpr int kListTextPixelSize = 14;
constexpr int kFamilyListPaddingPx = 32;
// At most this many text layers: more would clutter a stream and every one
// passes the keyword filter at each start.
constexpr int kMaxTextLayers = 5;

// The picture window shows that it is reading a picture once a decode has
// run this long: a shorter one passes before a person misses an answer.
constexpr int kPictureWorkingSignDelayMs = 500;

// The keyword filter must answer within this time.
constexpr int kFilterWordTimeoutMs = 1000;

// Scaling into the canvas stands for Qt's smooth transformation; libyuv's
// bilinear SIMD path is about twice as fast as Qt's smooth scaler. Its
// horizontal filter weighs in 127ths, so a picture scaled in width comes out
// up to two levels darker (255 becomes 253); a height-only scale, as from a
// 1080p desktop onto a 1080p canvas, is exact.
constexpr libyuv::FilterMode kCanvasScaleFilter = libyuv::kFilterBilinear;
// A copy into a canvas from this size on (a 720p frame is 3.5 MiB) bypasses
// the cache: the canvas is read once, by the output thread, and the cache is
// worth more to the encoder's threads. Smaller pictures stay cached for the
// layers drawn over them.
constexpr size_t kStreamingCopyMinBytes = 1024 * 1024;
// Preview pictures only need Qt's fast transformation (nearest pixel).
constexpr libyuv::FilterMode kPreviewScaleFilter = libyuv::kFilterNone;

} // namespace scenemix::tuning
