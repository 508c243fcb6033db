#pragma once
// What a delegate's done() reported, recorded by the tests.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

struct Outcome {
    int calls = 0;
    bool ok = false;
    int status = -1;
    QString error;
    QByteArray body;
};

// Records every done() of the delegate into outcome (which must outlive it).
template <typename Delegate>
void watch(Delegate* delegate, Outcome& outcome)
{
    QObject::connect(delegate, &Delegate::done, [&outcome](Delegate* sender, bool ok, const QByteArray& body) {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.status = sender->httpStatus();
        outcome.error = sender->errorText();
        outcome.body = body;
    });
}

// Stable addresses for many outcomes.
using Outcomes = std::deque<Outcome>;
