#pragma once
// The copy/paste handler of emotion pictures. A copy writes each emotion as
// an "[Emotion]" item (tag and picture path) of the control's own format
// and as an <img> of a copy of its picture in the user's private temporary
// folder; a lone emotion also goes out as a file address, in the clipboard
// format of an outside chat application and as an image. A paste takes the
// picture of an "[Emotion]" item from the emotion table by its exact tag,
// never from the path the item carries (any program can write the
// clipboard). Everything else goes on to the next handler.

#include "texteditcopypastehandler.h"

#include <QObject>

class EmotionCopyPasteHandler : public QObject, public TextEditCopyPasteHandler {
    Q_OBJECT
public:
    static const QString kEmotionTag;     // "[Emotion]"
    static const QString kEmotionEndTag;  // "[/Emotion]"
    // The outside chat application's picture format.
    static const QString kOutsideChatFormat;

    // The control is the handler's Qt parent and its owner.
    explicit EmotionCopyPasteHandler(UIRichTextEdit* edit);

    void appendHtml(int position, const QString& text, QString& html) override;
    void fillMimeData(QMimeData* mime) override;
    void writeToStream(int position, const QString& text, QDataStream& out) override;
    void readFromStream(const QString& tag, UIRichTextCursor& cursor, QDataStream& in) override;
    bool canReadTag(const QString& tag) override;

    // Copies the picture at path into the private temporary folder under
    // the lower-case MD5 of its bytes and its suffix, so one picture always
    // lands in one file. The copy's path, or empty when the picture cannot
    // be read or the copy cannot be made.
    static QString copyToTempFolder(const QString& path);
    // The folder of those copies (created 0700); empty when none can be had.
    static QString tempFolder();

private:
    // Calls emotion(format) for each emotion picture of text and
    // passOn(position, piece) for the runs between them (other pictures
    // one by one), in order.
    template <typename Emotion, typename PassOn>
    void walkObjects(int position, const QString& text, Emotion emotion, PassOn passOn) const;
    bool takesInput() const;
};
