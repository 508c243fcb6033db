#pragma once
// The toolkit's multi-line text input. Its editor (QTextEditEx) is a real
// child widget of the window's graphics view, kept exactly over the control
// as it moves, resizes, shows and hides; the control draws the frame image
// under it and builds the context menu from the toolkit's menu file.

#include "uicontrol.h"

#include <QTextCursor>
#include <QTextOption>

class QContextMenuEvent;
class QKeyEvent;
class QTextDocument;
class QUrl;
class UITextEditControlPrivate;

class VIEWKIT_EXPORT UITextEditControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(bool defaultContextMenuEnable READ defaultContextMenuEnable WRITE setDefaultContextMenuEnable)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText)
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)

public:
    // The editor joins the parent's view; a control made outside a shown
    // scene gets its editor once it lands in one.
    explicit UITextEditControl(QGraphicsItem* parent = nullptr);
    ~UITextEditControl() override;

    static UIControl* creatorOfUITextEditControl(UIControl* parent);

    bool defaultContextMenuEnable() const;
    void setDefaultContextMenuEnable(bool enable);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    QString frameImage() const;
    void setFrameImage(const QString& image);
    QString plainText() const;
    void setPlainText(const QString& text);
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);

    void insertHtml(const QString& html);
    QString toHtml() const;
    // The editor's focus, not the item's.
    void setFocus();
    bool hasFocus() const;
    void setTextCursor(const QTextCursor& cursor);
    QTextCursor textCursor() const;
    QTextCursor cursorForPosition(const QPoint& pos) const;
    QTextDocument* document() const;
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setStyleSheet(const QString& styleSheet);
    void setWordWrapMode(QTextOption::WrapMode mode);
    void copy();
    void cut();
    void paste();
    void clear();
    void selectAll();
    void scrollToEnd();
    void scrollToTop();
    void setAcceptEnter(bool accept);
    bool acceptEnter() const;
    // On: Ctrl+Return submits and Return breaks the line.
    void makeCtrlEnterAsEnter(bool on);
    bool getCtrlEnterAsEnter() const;
    // UTF-16 code units; -1 for none. Input past it is cut where it came in.
    void setMaxLength(int length);
    int maxLength() const;
    // The editor's Base colour (the control's own background stays as the
    // layout file's backgroundColor sets it).
    void setBackgroundColor(QColor color);

    static TypeElement<UIControlCreator> s_creatorUITextEditControl;

signals:
    void anchorClicked(QUrl url);
    void returnPressed();
    void keyPressed(QKeyEvent* event);
    void textChanged();
    void contextMenu(QContextMenuEvent* ev);

public slots:
    void on_contextMenu(QContextMenuEvent* event);
    void on_inputCutAction_triggered(bool checked);
    void on_inputCopyAction_triggered(bool checked);
    void on_inputPasteAction_triggered(bool checked);
    void on_inputSelectAll_triggered(bool checked);
    void on_edit_hoverEnter();
    void on_edit_hoverLeave();

protected:
    UITextEditControl(UITextEditControlPrivate& d, QGraphicsItem* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    UI_DECLARE_PRIVATE(UITextEditControl)
    void init();
    void joinView();
    void followControl();
};
