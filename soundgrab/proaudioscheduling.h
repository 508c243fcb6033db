#pragma once
// The "Pro Audio" scheduling class for the calling thread, in place of the
// Windows multimedia class scheduler: real-time round-robin priority where
// the system permits it, else a log line and normal scheduling. The thread
// leaves the class when the object goes.

class ProAudioScheduling {
public:
    ProAudioScheduling();
    ~ProAudioScheduling();
    ProAudioScheduling(const ProAudioScheduling&) = delete;
    ProAudioScheduling& operator=(const ProAudioScheduling&) = delete;

    bool isRealTime() const { return m_raised; }

private:
    bool m_raised = false;
    int m_oldPolicy = 0;
    int m_oldPriority = 0;
};
