#pragma once

#include "icastkit.h"

#include <QObject>
#include <QTimer>

#include <string>
#include <utility>

// The application's side of a reconnection: every request for a new push
// address is answered with `code` once the event loop runs again, as a reply
// of the platform would come; an answer still queued when the application
// goes is never given.
class AnsweringApplication : public sigslot::has_slots {
public:
    AnsweringApplication(KxVelvane::ICastkit& castkit, std::string url, std::string code)
        : m_castkit(castkit), m_url(std::move(url)), m_code(std::move(code))
    {
        castkit.sigRequestNewPublishCode.connect(this, &AnsweringApplication::onRequestNewPublishCode);
    }
    ~AnsweringApplication() override { disconnect_all(); }
    int requests() const { return m_requests; }

private:
    void onRequestNewPublishCode()
    {
        ++m_requests;
        QTimer::singleShot(0, &m_context, [this] { m_castkit.setPublishInfo(m_url, m_code); });
    }

    QObject m_context;
    KxVelvane::ICastkit& m_castkit;
    std::string m_url;
    std::string m_code;
    int m_requests = 0;
};
