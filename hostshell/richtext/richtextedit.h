#pragma once
// The text widget under every rich-text control: a text browser that shows
// and edits text with inline pictures (still and animated) and custom text
// objects, keeps optional insert limits, copies, drags and pastes through a
// chain of handlers in its own format "MIME/TextEdit", reports links as
// signals (it never navigates, never loads anything but program resources
// and never takes rich text from input), and keeps the view at the bottom
// when it showed the bottom.
//
// Its mouse, key and hover handlers only emit signals; the hosting control
// calls the default*Event operations back (so a subclass of the host can
// replace any default handling). GUI thread only.

#include "insertlimits.h"
#include "uirichtextcursor.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBrowser>

#include <memory>

class GifPool;
class GuiTextImageObject;
class GuiTextObject;
class TextEditAbstractIntellisenseInput;
class TextEditCopyPasteHandler;
class RichTextEditPrivate;

class RichTextEdit : public QTextBrowser {
    Q_OBJECT
public:
    // The clipboard and drag format of the widget's own items.
    static const QString kMimeFormat;

    explicit RichTextEdit(QWidget* parent = nullptr);
    ~RichTextEdit() override;

    void setReadOnly(bool readOnly);
    bool isOwnReadOnly() const;

    GifPool* gifPool() const;
    GuiTextImageObject* imageObject() const;
    QTextCharFormat defaultCharFormat() const;
    UIRichTextCursor richTextCursor();
    // At the document position under the viewport point.
    UIRichTextCursor cursorForPosition(const QPoint& viewportPoint);
    // The document position after the character under the point; -1 when
    // no character is hit.
    int documentPositionAt(const QPoint& viewportPoint) const;
    QPoint scrollOffset() const;
    void scrollToBottom();
    // The text, with each inline object as the text its input answers for
    // it (objects no input knows are left out).
    QString contentText() const;

    void setBaseCopyPasteHandler(TextEditCopyPasteHandler* handler);
    void addCopyPasteHandler(TextEditCopyPasteHandler* handler);
    void addIntellisenseInput(TextEditAbstractIntellisenseInput* input);
    void insertTextThroughInputs(const QString& text, UIRichTextCursor& cursor, const QTextCharFormat& format);

    void setInsertLimits(const InsertLimits& limits);
    // Shortens text to what the limits allow when it replaces the cursor's
    // selection; true when a rule took effect.
    bool applyInsertLimits(QString& text, const QTextCursor& at) const;

    void setPlaceholderText(const QString& text);
    QString placeholderText() const;
    void setCtrlEnterSubmits(bool on);

    bool hasZoomIcon() const;
    void setHasZoomIcon(bool on);
    bool isOverZoomIcon(const QPoint& viewportPoint) const;
    void updateZoomIconHover(const QPoint& viewportPoint);
    void handleZoomIconPress(const QPoint& viewportPoint);
    void notifyTextObjects(QMouseEvent* ev);

    // Default handling, called back by the hosting control.
    void defaultMousePressEvent(QMouseEvent* ev);
    void defaultMouseReleaseEvent(QMouseEvent* ev);
    void defaultMouseMoveEvent(QMouseEvent* ev);
    void defaultKeyPressEvent(QKeyEvent* ev);

public Q_SLOTS:
    // Empties the document and the gif pool, then emits textEditCleared.
    void clear();

Q_SIGNALS:
    void returnPressed();
    void contextMenu(QContextMenuEvent* event);
    void clickedLink(QString linkKey, QString linkValue);
    void htmlLinkClicked(QString url);
    void keyPress(QKeyEvent* ev);
    void mousePress(QMouseEvent* ev);
    void mouseRelease(QMouseEvent* ev);
    void mouseDoubleClick(QMouseEvent* ev);
    void mouseMove(QMouseEvent* ev);
    void hoverEnter(QHoverEvent* ev);
    void hoverLeave(QHoverEvent* ev);
    void focusIn(QFocusEvent* ev);
    void focusOut(QFocusEvent* ev);
    void zoomIconPressed(QPoint pointInDoc);
    void textEditCleared();

protected Q_SLOTS:
    void on_edit_contentsChanged();
    void on_edit_contentsChange(int position, int charsRemoved, int charsAdded);
    void on_edit_documentLayoutChanged();
    void on_delayDeleteGif();
    void on_updateGif();
    void on_link_clicked(const QUrl& url);
    void on_scrollbar_valueChanged(int value);
    void on_vertical_scrollbar_destroy(QObject* obj);

protected:
    virtual void hoverEnterEvent(QHoverEvent* ev);
    virtual void hoverLeaveEvent(QHoverEvent* ev);

    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void wheelEvent(QWheelEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;
    void inputMethodEvent(QInputMethodEvent* ev) override;
    void focusInEvent(QFocusEvent* ev) override;
    void focusOutEvent(QFocusEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void contextMenuEvent(QContextMenuEvent* ev) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void connectVerticalScrollBar();
    void startDrag();
    bool insertTypedText(const QString& text);
    GuiTextObject* textObjectHandler(int objectType) const;
    bool advanceTextObjects(const QTextBlock& block);
    bool stepPictures(const QTextBlock& block, const QRect& blockRect);
    TextEditCopyPasteHandler* firstCopyPasteHandler() const;

    std::unique_ptr<RichTextEditPrivate> m_d;
};
