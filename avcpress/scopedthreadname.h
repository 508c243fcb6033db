#pragma once
// Names the calling thread for a scope and gives it its old name back at the
// end. Threads started meanwhile keep the name, as Linux copies it into each
// new thread: x264's own threads, started when an encoder opens, show as the
// encoder's in `top -H` and in a profiler.

class ScopedThreadName {
public:
    // At most 15 bytes: the kernel's limit.
    explicit ScopedThreadName(const char* name);
    ~ScopedThreadName();
    ScopedThreadName(const ScopedThreadName&) = delete;
    ScopedThreadName& operator=(const ScopedThreadName&) = delete;

private:
    char m_previous[16] = {};
    bool m_renamed = false;
};
