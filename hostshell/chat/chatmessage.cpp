#include "chatmessage.h"

#include "chattextedit.h"
#include "chattuning.h"

#include <algorithm>
#include <map>

namespace chattextedit {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
constexpr char16_t kEllipsis = 0x2026;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Line breaks (LF, CR, NEL, the line and paragraph separators) and the
// other C0 and C1 controls, and the object replacement and annotation marks
// that the document would take for something else.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0xFFF9 && c <= 0xFFFC);
}

// Marks, embeddings, overrides and isolates of the bidirectional algorithm.
bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that take no room: a name holding them looks like another.
bool isZeroWidth(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x180E || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064)
           || c == 0xFEFF;
}

bool isRightToLeft(char32_t c)
{
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

bool isCombiningMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
           || category == QChar::Mark_SpacingCombining;
}

enum class Field { Name, Text };

QString neutralised(const QString& input, int maxCharacters, Field field)
{
    QString out;
    out.reserve(std::min<qsizetype>(input.size(), maxCharacters) + 3);
    bool rightToLeft = false;
    bool cut = false;
    int marksInARow = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        char32_t c = input.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(input.at(i), input.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = kReplacementCharacter;
        }

        if (isControl(c))
            c = ' ';
        else if (isBidiControl(c) || (field == Field::Name && isZeroWidth(c)))
            continue;
        if (!isCombiningMark(c))
            marksInARow = 0;
        else if (++marksInARow > chat::tuning::kMaxCombiningMarksInARow)
            continue;

        const int units = QChar::requiresSurrogates(c) ? 2 : 1;
        if (out.size() + units > maxCharacters) {
            cut = true;
            break;
        }
        rightToLeft = rightToLeft || isRightToLeft(c);
        if (units == 2) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    if (cut) {
        // Room for the ellipsis, without splitting a surrogate pair.
        out.truncate(maxCharacters - 1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out.append(QChar(kEllipsis));
    }
    if (rightToLeft)
        out = QChar(kFirstStrongIsolate) + out + QChar(kPopDirectionalIsolate);
    return out;
}

// The picture fitted to the gift square; one already at its size is kept as
// it is (and shared).
QImage fittedToGiftSquare(const QImage& picture)
{
    const QSize square(chat::tuning::kGiftPictureSize, chat::tuning::kGiftPictureSize);
    if (picture.isNull() || picture.size() == picture.size().scaled(square, Qt::KeepAspectRatio))
        return picture;
    return picture.scaled(square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A gift's built-in picture, decoded and fitted once and shared by every
// line of that gift that brings no picture of its own. Only the ids that
// have one are kept, whatever ids the platform sends. GUI thread only.
QImage fittedBuiltInGiftPicture(quint32 giftId)
{
    static std::map<quint32, QImage> fitted;
    const auto known = fitted.find(giftId);
    if (known != fitted.end())
        return known->second;
    const QImage picture = fittedToGiftSquare(ChatTextEdit::giftFallbackImage(int(giftId)));
    if (!picture.isNull())
        fitted.emplace(giftId, picture);
    return picture;
}

} // namespace

QString shownName(const QString& name)
{
    return neutralised(name, chat::tuning::kMaxNameCharacters, Field::Name);
}

QString shownText(const QString& text)
{
    return neutralised(text, chat::tuning::kMaxTextCharacters, Field::Text);
}

MessageRecord MessageRecord::of(const ChatMessageInfo& message)
{
    MessageRecord record;
    record.type = MessageBase::ChatMessage;
    record.roomId = message.roomId;
    record.uid = message.uid;
    record.isSelf = message.isSelf;
    record.name = shownName(message.nickName);
    record.text = shownText(message.content);
    return record;
}

MessageRecord MessageRecord::of(const GiftMessageInfo& message)
{
    MessageRecord record;
    record.type = MessageBase::GiftMessage;
    record.roomId = message.roomId;
    record.uid = message.uid;
    record.name = shownName(message.nickName);
    record.giftId = message.giftId;
    record.giftNum = message.giftNum;
    record.giftImage = message.giftImage.isNull() ? fittedBuiltInGiftPicture(message.giftId)
                                                  : fittedToGiftSquare(message.giftImage);
    return record;
}

qsizetype MessageRecord::bytes() const
{
    return qsizetype(sizeof(MessageRecord)) + characters() * qsizetype(sizeof(QChar)) + giftImage.sizeInBytes();
}

} // namespace chattextedit
