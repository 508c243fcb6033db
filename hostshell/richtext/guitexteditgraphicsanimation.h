#pragma once
// Drives the animation state of one text-object item, from a timer (start,
// updates every interval, finish after the duration) or from the frames of
// a movie, and hands the state to the item after every step.

#include <QObject>

#include <memory>

class QMovie;
class GuiTextObjectItem;
class GuiTextEditGraphicsAbstractState;
class GuiTextEditGraphicsAnimationPrivate;

class GuiTextEditGraphicsAnimation : public QObject {
    Q_OBJECT
public:
    // The animation owns the state; the item is owned by its text object.
    GuiTextEditGraphicsAnimation(GuiTextObjectItem* item, std::unique_ptr<GuiTextEditGraphicsAbstractState> state,
                                 QObject* parent = nullptr);
    ~GuiTextEditGraphicsAnimation() override;

    // Steps every intervalMs until durationMs have passed.
    void playTimer(int intervalMs, int durationMs);
    // Follows the frames of the movie (owned from now on) as it plays.
    void playMovie(QMovie* movie);

    GuiTextEditGraphicsAbstractState* state() const;

protected Q_SLOTS:
    void on_playMovieTimeOut();
    void on_frameChanged(int frameNumber);

private:
    std::unique_ptr<GuiTextEditGraphicsAnimationPrivate> m_d;
};
