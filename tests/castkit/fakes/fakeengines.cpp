/*
 * Keeps the table that pairs picture sizes with stream headers, read by size when encoding and by
 * header when publishing, under one mutex.
 */
#include "fakeengines.h"

FakeEngines& FakeEngines::instance()
{
    static FakeEngines engines;
    return engines;
}

void FakeEngines::setHeader(int width, int height, const std::string& header)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_headers[{width, height}] = header;
}

std::string FakeEngines::headerFor(int width, int height) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_headers.find({width, height});
    // An unknown size gives an empty header, which the publisher counts as misplaced.
    return found == m_headers.end() ? std::string() : found->second;
}

std::pair<int, int> FakeEngines::sizeOfHeader(const std::string& header) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Walks sizes in ascending order, so of two sizes sharing a header the narrower answers.
    for (const auto& [size, known] : m_headers) {
        if (known == header)
            return size;
    }
    return {0, 0};
}

void FakeEngines::resetKnobs()
{
    pushlinkConnects = true;
    pushlinkReadyAtConnect = true;
    pushlinkConnectHangs = false;
    cameraStarts = true;
}
