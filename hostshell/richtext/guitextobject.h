#pragma once
// Renderer of a custom kind of inline object (object type above 0x1000) in a
// rich-text control. An object, identified by the id in its character format
// (property 1000), is made of items; the control's widget routes mouse
// events over the object here and asks, during its animation pass, for the
// items' animated pictures from its gif pool. Subclasses size and draw the objects and fill
// the items and rectangles. The handler's "AnimationTextObject" property
// (a QStringList of gif-pool names) keeps those pictures in the pool.
// GUI thread only.

#include <QObject>
#include <QRectF>
#include <QTextObjectInterface>

#include <memory>

class QMouseEvent;
class GuiTextObjectItem;
class UIRichTextEdit;
class GuiTextObjectPrivate;

class GuiTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The control is the object's Qt parent and its owner.
    explicit GuiTextObject(UIRichTextEdit* edit);
    ~GuiTextObject() override;

    // Press, release and move over the object with that index.
    void routeMouseEvent(QMouseEvent* ev, int textObjectIndex);
    // Gives every item with a picture its current frame; true when at least
    // one got one. *namedItemCount: the items that have a picture.
    bool updateAnimations(int textObjectIndex, int* namedItemCount);
    void clearObjects();

    // The object owns the items.
    void addItem(int textObjectIndex, GuiTextObjectItem* item);
    // The object's rectangle in document coordinates.
    void setObjectRect(int textObjectIndex, const QRectF& rect);
    QRectF objectRect(int textObjectIndex) const;

Q_SIGNALS:
    void clicked(QString objectName, int textObjectIndex);
    void mousePress(QMouseEvent* ev, QString objectName, int textObjectIndex);

public Q_SLOTS:
    void on_textEditCleared();

private:
    std::unique_ptr<GuiTextObjectPrivate> m_d;
};
