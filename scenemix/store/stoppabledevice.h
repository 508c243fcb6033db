#pragma once
// A read-only view of another device whose reads fail once a flag is set:
// a picture decoder reading through it gives up within one read, so the
// scene's pictures can go while a large picture is still being decoded.

#include <QIODevice>

#include <atomic>

class StoppableDevice : public QIODevice {
public:
    // `source` is open for reading; both outlive this device.
    StoppableDevice(QIODevice& source, const std::atomic<bool>& stop);

    bool isSequential() const override { return m_source.isSequential(); }
    qint64 size() const override { return m_source.size(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_source;
    const std::atomic<bool>& m_stop;
};
