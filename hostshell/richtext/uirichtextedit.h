#pragma once
// The rich-text control of layout files: a scene control that hosts a
// RichTextEdit as a real child widget of the window's graphics view, kept
// exactly over the control as it moves, resizes, shows and hides, with a
// frame picture under it (hovered, focused, read-only looks), the standard
// edit menu, and the plain-text copy/paste handler at the end of its chain.
//
// The widget does no default mouse or key processing itself: it reports
// each event, and the control's edit*Event operations call the widget's
// default handling back, so a subclass can replace any of it. GUI thread
// only.

#include "uicontrol.h"
#include "uirichtextcursor.h"

#include <QPointF>
#include <QString>
#include <QTextCharFormat>

class GifPool;
class QContextMenuEvent;
class QFocusEvent;
class QHoverEvent;
class QKeyEvent;
class QMouseEvent;
class QScrollBar;
class QTextDocument;
class RichTextEdit;
class TextEditAbstractIntellisenseInput;
class TextEditCopyPasteHandler;
class UIMenu;
class UIRichTextEditPrivate;

class UIRichTextEdit : public UIControl {
    Q_OBJECT
    // Signal arguments are complete types for receivers that queue them.
    Q_MOC_INCLUDE("uimenu.h")
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText)
    Q_PROPERTY(bool hasZoomIcon READ hasZoomIcon WRITE setHasZoomIcon)
    Q_PROPERTY(bool tabChangesFocus READ tabChangesFocus WRITE setTabChangesFocus)

public:
    // The widget joins the parent's view; a control made outside a scene
    // with a view gets its widget's place once it lands in one.
    explicit UIRichTextEdit(QGraphicsItem* parent = nullptr);
    ~UIRichTextEdit() override;

    static UIControl* creatorOfUIRichTextEdit(UIControl* parent);

    virtual bool isReadOnly() const;
    virtual void clearText();

    void setReadOnly(bool readOnly);
    QString frameImage() const;
    void setFrameImage(const QString& image);
    QString plainText() const;
    void setPlainText(const QString& text);
    bool hasZoomIcon() const;
    void setHasZoomIcon(bool on);
    bool tabChangesFocus() const;
    void setTabChangesFocus(bool on);

    // The hosted widget; null once something else destroyed it.
    RichTextEdit* realWidget() const;
    UIRichTextCursor textCursor() const;
    QTextDocument* document() const;
    UIRichTextCursor cursorForPosition(const QPoint& viewportPoint) const;
    QScrollBar* verticalScrollBar() const;
    void scrollToBottom();
    QString contentText() const;
    void addIntellisenseInput(TextEditAbstractIntellisenseInput* input);
    void addCopyPasteHandler(TextEditCopyPasteHandler* handler);
    GifPool* gifPool() const;
    // A point of the widget's viewport in document coordinates.
    QPointF mapToContents(const QPointF& viewportPoint) const;
    // Off: a context-menu request is only reported (contextMenu), no edit
    // menu opens.
    void setDefaultContextMenu(bool on);

Q_SIGNALS:
    void linkClicked(QString linkKey, QString linkValue);
    void htmlLinkClicked(QString url);
    void contextMenu(QContextMenuEvent* event);
    // Before the edit menu opens; receivers may change it.
    void aboutToShowMenu(QContextMenuEvent* event, UIMenu* menu);
    void returnPressed();
    void textChanged();
    void currentCharFormatChanged(QTextCharFormat f);
    // (0, position) on a move; (-1, position) when the widget gains the
    // focus; (0, -1) when it loses it.
    void cursorPositionChanged(int old, int now);
    void zoomIconPressed(QPoint pointInDoc);

public Q_SLOTS:
    void copy();
    void cut();
    void clear();
    void paste();

protected Q_SLOTS:
    void on_contextMenu(QContextMenuEvent* event);
    void on_inputCutAction_triggered(bool checked);
    void on_inputCopyAction_triggered(bool checked);
    void on_inputPasteAction_triggered(bool checked);
    void on_inputSelectAll_triggered(bool checked);
    void on_mousePress(QMouseEvent* ev);
    void on_mouseRelease(QMouseEvent* ev);
    void on_mouseMove(QMouseEvent* ev);
    void on_mouseDoubleClick(QMouseEvent* ev);
    void on_keyPress(QKeyEvent* ev);
    void on_cursorPositionChanged();
    void on_hoverEnter(QHoverEvent* ev);
    void on_hoverLeave(QHoverEvent* ev);
    void on_focusIn(QFocusEvent* ev);
    void on_focusOut(QFocusEvent* ev);

protected:
    UIRichTextEdit(UIRichTextEditPrivate& d, QGraphicsItem* parent);

    // The default handling of the widget's events; subclasses override.
    virtual void editMousePressEvent(QMouseEvent* ev);
    virtual void editMouseReleaseEvent(QMouseEvent* ev);
    virtual void editMouseMoveEvent(QMouseEvent* ev);
    // Selects the run of characters of one class around the text cursor.
    virtual void editMouseDoubleClickEvent(QMouseEvent* ev);
    virtual void editKeyPressEvent(QKeyEvent* ev);
    virtual void editHoverEnterEvent(QHoverEvent* ev);
    virtual void editHoverLeaveEvent(QHoverEvent* ev);

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UIRichTextEdit)
    void init();
    void setUpWidget(RichTextEdit* widget);
    void joinView();
    void placeWidget();
};
