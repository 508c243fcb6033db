#pragma once
// Runs the publisher's connect on a thread of its own (velvane-connect), so
// that the GUI thread never waits for an ingest: one that takes the whole
// connect time-out to answer, or never answers, as a black-holed network
// does. One connect at a time; a new one, or a cancel, ends the one before at
// once through the publisher's connect abort, and its result, if it still
// comes, carries the earlier id.
//
// The abort cannot miss a connect about to begin: the thread clears it
// before it looks whether its connect was cancelled, and a cancel marks the
// connect before it sets the abort.

#include "ipushlink.h"
#include "locked.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class PublisherConnector {
public:
    // Called on the connector's thread once a connect that began has ended,
    // with the id start() gave it; a cancelled one reports false.
    using Finished = std::function<void(uint64_t id, bool connected)>;

    PublisherConnector(KxVelvane::IPushlink& publisher, Finished finished);
    // Cancels, then waits for the thread, which the abort ends promptly.
    ~PublisherConnector();
    PublisherConnector(const PublisherConnector&) = delete;
    PublisherConnector& operator=(const PublisherConnector&) = delete;

    // A connect to that address; the one before, running or waiting, is
    // cancelled. Its id, never 0.
    uint64_t start(const std::string& url, const std::string& code);
    // The connect running now ends at once without a link; one waiting is
    // dropped and reports nothing.
    void cancel();

private:
    struct Request {
        uint64_t id = 0;
        std::string url;
        std::string code;
    };
    struct State {
        std::optional<Request> waiting;
        uint64_t lastId = 0;
        uint64_t cancelledUpTo = 0;  // every id up to it is cancelled
        bool stopping = false;
    };

    void run();
    bool cancelled(uint64_t id);
    // State locked: every id so far is cancelled, the waiting one dropped.
    static void cancelAll(State& state);

    KxVelvane::IPushlink& m_publisher;
    const Finished m_finished;
    Locked<State> m_state;
    std::condition_variable m_wake;
    std::thread m_thread;  // last: it starts once the rest exists
};
