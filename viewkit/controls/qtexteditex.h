#pragma once
// The editor of UITextEditControl: a QTextBrowser that stays writable, with
// its own placeholder (shown while empty and unfocused, or read-only), a
// choice of which Return submits, a maximum length, and signals for keys,
// hovering and context-menu requests. It never follows links and loads
// resources only from the program's own resources, so pasted HTML cannot
// read local files.

#include "viewkit_global.h"

#include <QTextBrowser>

#include <functional>

class VIEWKIT_EXPORT QTextEditEx : public QTextBrowser {
    Q_OBJECT

public:
    explicit QTextEditEx(QWidget* parent = nullptr);
    ~QTextEditEx() override;

    // Our own placeholder, not QTextEdit's (which would draw a second one).
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);
    // Mirrors the read-only state the control sets.
    bool readOnlyMirror() const { return m_readOnly; }
    void setReadOnlyMirror(bool readOnly) { m_readOnly = readOnly; }
    bool acceptEnter() const { return m_acceptEnter; }
    void setAcceptEnter(bool accept) { m_acceptEnter = accept; }
    // On: Ctrl+Return submits and Return breaks the line; off: the reverse.
    bool ctrlEnterAsEnter() const { return m_ctrlEnterAsEnter; }
    void setCtrlEnterAsEnter(bool on) { m_ctrlEnterAsEnter = on; }
    // UTF-16 code units of the plain text; -1 for none.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void returnPressed();
    void keyPressed(QKeyEvent* event);
    void contextMenu(QContextMenuEvent* event);
    void hoverEnter();
    void hoverLeave();

public slots:
    void on_link_clicked(QUrl url);
    void on_textChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Removes the text beyond the maximum just before changeEnd.
    void cutSurplus(int changeEnd);
    bool wouldPassLimit(int added) const;
    // Runs an edit of the user's that adds up to `added` characters; one
    // that would pass the maximum runs together with its cut, as one step.
    void editWithinLimit(int added, const std::function<void()>& edit);
    void typeKey(QKeyEvent* event);

    QString m_placeholder;
    bool m_readOnly = false;
    bool m_acceptEnter = true;
    bool m_ctrlEnterAsEnter = false;
    int m_maxLength = -1;
    // Where the last change to the document ended: the surplus of a typed,
    // pasted or set text is cut there.
    int m_lastChangeEnd = 0;
    bool m_cutting = false;
};
