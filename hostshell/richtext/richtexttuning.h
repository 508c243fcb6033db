#pragma once
// Tuning of the rich-text engine, one place with a reason per line.

#include <QDataStream>
#include <QtGlobal>

namespace richtext::tuning {

// Animation pass of a rich-text widget: ten steps a second are smooth
// enough for emotion pictures and cost little with nothing moving.
constexpr int kAnimationPeriodMs = 100;
// Pictures no longer in the text are released this long after the last
// removal, so an undo or a quick re-insert finds them still decoded.
constexpr int kReleaseDelayMs = 1000;
// A block with more changed pictures than this is repainted whole: one
// large repaint is cheaper than many small ones.
constexpr int kMaxRepaintRectsPerBlock = 5;

// Pictures up to this file size are decoded whole into the shared frame
// cache; larger ones play frame by frame from the file.
constexpr qint64 kMaxCachedFileBytes = 0x80000;
// The shared frame cache holds at most this many bytes of decoded frames
// (all edits together). Counted in decoded bytes, so that a small file with
// many large frames cannot grow it past this.
constexpr qsizetype kFrameCacheMaxDecodedBytes = 0x400000;

// Zoom icon: drawn on pictures shown scaled down that are at least this
// high; the area that reacts to the mouse is a square of this side at the
// picture's bottom-right corner (shorter pictures: their full height).
constexpr int kZoomIconMinPictureHeight = 30;
constexpr int kZoomIconAreaSide = 30;

// Extra horizontal room a table cell takes beside its paddings.
constexpr qreal kTableCellExtraWidth = 40.0;

// Version of the data stream of the "MIME/TextEdit" clipboard format,
// pinned so that every build reads what another wrote.
constexpr QDataStream::Version kMimeStreamVersion = QDataStream::Qt_6_0;

} // namespace richtext::tuning
