#pragma once
// The toolkit's single-line text input: a QLineEditEx hosted in a graphics
// proxy over a frame image whose looks follow hover, focus (the checked
// sub-frame) and read-only (the disabled sub-frame). Its context menu comes
// from the toolkit's menu files instead of the native one.

#include "uicontrol.h"

#include <QMargins>

class QContextMenuEvent;
class QLineEdit;
class UILineEditControlPrivate;

class VIEWKIT_EXPORT UILineEditControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(bool defaultContextMenuEnable READ defaultContextMenuEnable WRITE setDefaultContextMenuEnable)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(QMargins editMargins READ editMargins WRITE setEditMargins)

public:
    explicit UILineEditControl(QGraphicsItem* parent = nullptr);
    ~UILineEditControl() override;

    static UIControl* creatorOfUILineEditControl(UIControl* parent);

    bool defaultContextMenuEnable() const;
    void setDefaultContextMenuEnable(bool enable);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    QString frameImage() const;
    void setFrameImage(const QString& image);
    QString text() const;
    void setText(const QString& text);
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);
    QMargins editMargins() const;
    // Takes effect at the next relayout (resize or contents change).
    void setEditMargins(const QMargins& margins);

    // The editor's focus, not the item's.
    bool hasFocus() const;
    void setFocus();
    // The hosted editor; callers set the echo mode (password) through it.
    QLineEdit* realWidget() const;
    void setMaxLength(int length);
    void copy();
    void cut();
    void paste();
    void clear();
    void selectAll();
    void setEnableFrame(bool enable);
    // The editor's Base colour (the control's own background stays as the
    // layout file's backgroundColor sets it).
    void setBackgroundColor(QColor color);
    void setTextColor(const QColor& color);

    static TypeElement<UIControlCreator> s_creatorUILineEditControl;

signals:
    void editingFinished();
    void returnPressed();
    void textEdited(QString text);
    void textChanged(QString text);
    void focusOut();
    void focusIn();
    void leftButtonClicked();
    // Around the context menu, while it takes the focus from the editor.
    void menuAboutToShow();
    void menuAboutToHide();

public slots:
    void on_contextMenu(QContextMenuEvent* event);
    void on_inputCutAction_triggered(bool checked);
    void on_inputCopyAction_triggered(bool checked);
    void on_inputPasteAction_triggered(bool checked);
    void on_inputSelectAll_triggered(bool checked);
    void on_edit_focusIn();
    void on_edit_focusOut();

protected:
    UILineEditControl(UILineEditControlPrivate& d, QGraphicsItem* parent);
    bool event(QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    UI_DECLARE_PRIVATE(UILineEditControl)
    void init();
    void relayout(const QSizeF& size);
};
