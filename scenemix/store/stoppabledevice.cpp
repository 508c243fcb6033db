/*
 * Forwards seeks and reads to the wrapped device, with the stop flag checked before each read.
 */
#include "stoppabledevice.h"

StoppableDevice::StoppableDevice(QIODevice& source, const std::atomic<bool>& stop)
    : m_source(source), m_stop(stop)
{
    // Unbuffered: the source's position is always this device's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QIODevice::seek(m_source.pos());
}

bool StoppableDevice::seek(qint64 pos)
{
    // The source moves first: when it refuses, this device's position stays where it was.
    return m_source.seek(pos) && QIODevice::seek(pos);
}

qint64 StoppableDevice::readData(char* data, qint64 maxSize)
{
    if (m_stop.load(std::memory_order_relaxed))
        return -1;
    return m_source.read(data, maxSize);
}
