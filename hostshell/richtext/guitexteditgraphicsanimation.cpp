/*
 * Moves one animation state forward and hands it to its item after each step. Two sources can
 * drive it: a timer, whose ticks are turned into start, update and finish, or a movie, whose
 * frames are copied into the state. Both end in the item's setState, which gets a bare pointer
 * while the animation keeps ownership of the state.
 */
#include "guitexteditgraphicsanimation.h"

#include "guitexteditgraphicsabstractstate.h"
#include "guitextobjectitem.h"

#include <QMovie>
#include <QTimer>

class GuiTextEditGraphicsAnimationPrivate {
public:
    GuiTextObjectItem* item = nullptr;
    std::unique_ptr<GuiTextEditGraphicsAbstractState> state;
    int intervalMs = 0;
    int durationMs = 0;
    int tickCount = 0;
    QTimer* timer = nullptr;   // child of the animation
    QMovie* movie = nullptr;   // child of the animation
};

GuiTextEditGraphicsAnimation::GuiTextEditGraphicsAnimation(GuiTextObjectItem* item,
                                                           std::unique_ptr<GuiTextEditGraphicsAbstractState> state,
                                                           QObject* parent)
    : QObject(parent)
    , m_d(std::make_unique<GuiTextEditGraphicsAnimationPrivate>())
{
    m_d->item = item;
    m_d->state = std::move(state);
}

GuiTextEditGraphicsAnimation::~GuiTextEditGraphicsAnimation() = default;

GuiTextEditGraphicsAbstractState* GuiTextEditGraphicsAnimation::state() const
{
    return m_d->state.get();
}

void GuiTextEditGraphicsAnimation::playTimer(int intervalMs, int durationMs)
{
    m_d->intervalMs = intervalMs;
    m_d->durationMs = durationMs;
    // Counting starts afresh, so a second call restarts the run; the timer and its connection are
    // made once and reused.
    m_d->tickCount = 0;
    if (!m_d->timer) {
        m_d->timer = new QTimer(this);
        connect(m_d->timer, &QTimer::timeout, this, &GuiTextEditGraphicsAnimation::on_playMovieTimeOut);
    }
    m_d->timer->start(intervalMs);
}

void GuiTextEditGraphicsAnimation::playMovie(QMovie* movie)
{
    delete m_d->movie;
    m_d->movie = movie;
    movie->setParent(this);
    connect(movie, &QMovie::frameChanged, this, &GuiTextEditGraphicsAnimation::on_frameChanged);
    movie->start();
}

void GuiTextEditGraphicsAnimation::on_frameChanged(int)
{
    if (!m_d->state || !m_d->movie)
        return;
    // The frame goes in before update, so that the state is stepped with the new picture already
    // in place.
    m_d->state->setPixmap(m_d->movie->currentPixmap());
    m_d->state->update(this);
    if (m_d->item)
        m_d->item->setState(m_d->state.get());
}

void GuiTextEditGraphicsAnimation::on_playMovieTimeOut()
{
    if (!m_d->state || !m_d->item)
        return;
    // Elapsed time is ticks times interval. With 100 and 300 ms, the timeouts give start (0),
    // update (100), update (200) and finish (300 >= 300). A duration of 0 finishes on the first
    // timeout without a start.
    if (m_d->tickCount * m_d->intervalMs >= m_d->durationMs) {
        if (m_d->timer && m_d->timer->isActive())
            m_d->timer->stop();
        m_d->tickCount = 0;
        m_d->state->finish(this);
    } else if (m_d->tickCount == 0) {
        m_d->tickCount = 1;
        m_d->state->start(this);
    } else {
        ++m_d->tickCount;
        m_d->state->update(this);
    }
    m_d->item->setState(m_d->state.get());
}
