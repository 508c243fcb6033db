#pragma once
// Text-format property ids and object types shared by the rich-text widget,
// its renderers and the handlers that copy, paste and convert its content.

#include <QTextFormat>

namespace richtext {

// Character and block format properties (values of QTextFormat::property).
enum FormatProperty : int {
    EmotionMarkProperty = 1,            // int EmotionMarkValue on an emotion picture
    SenderUidProperty = 100,            // uint: sender of a chat line
    TextObjectIdProperty = 1000,        // uint: id of a custom text object
    SourceFileProperty = 0x100001,      // QString: file an inserted picture came from
    LinkValueProperty = 0x100002,       // QString: value of a link
    AnimatedMarkProperty = 0x100003,    // int 1: the picture (and its block) is animated
    ObjectTextProperty = 0x100004,      // QString: text form of an inline object
};

constexpr int EmotionMarkValue = 0x1001;

// Object types: 1 picture, 2 table, 3 table cell (Qt's); above
// FirstTextObjectType custom text objects.
constexpr int PictureObjectType = QTextFormat::ImageObject;
constexpr int TableObjectType = QTextFormat::TableObject;
constexpr int TableCellObjectType = QTextFormat::TableCellObject;
constexpr int FirstTextObjectType = QTextFormat::UserObject;       // 0x1000
// The animation pass and the cleanup only look at types above this one.
constexpr int AnimatedTextObjectTypeFloor = QTextFormat::UserObject + 1;

} // namespace richtext
