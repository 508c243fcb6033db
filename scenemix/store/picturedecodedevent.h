#pragma once
// Posted by a picture's decoding thread to the scene's pictures once the
// picture is decoded: the GUI thread tells those that show it.

#include <QEvent>

#include <memory>

class ScenePicture;

class PictureDecodedEvent : public QEvent {
public:
    explicit PictureDecodedEvent(std::shared_ptr<const ScenePicture> picture)
        : QEvent(eventType()), m_picture(std::move(picture))
    {
    }
    const std::shared_ptr<const ScenePicture>& picture() const { return m_picture; }
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

private:
    std::shared_ptr<const ScenePicture> m_picture;
};
