#pragma once
// What a failed recording tells the anchor: a full disk (or quota) has a
// reason of its own; anything else is the failure of that step; a file left
// without its end says so too.

#include "ipushlink.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

inline KxVelvane::RecordStatus recordFailure(int avError, KxVelvane::RecordStatus otherwise)
{
    return avError == AVERROR(ENOSPC) || avError == AVERROR(EDQUOT) ? KxVelvane::RecordDiskFull : otherwise;
}

// A recording that failed while writing; `endMissing` when its file was
// closed without its trailer, so it holds no duration.
inline KxVelvane::RecordStatus writeFailure(int avError, bool endMissing)
{
    const KxVelvane::RecordStatus reason = recordFailure(avError, KxVelvane::RecordWriteFailed);
    if (!endMissing)
        return reason;
    return reason == KxVelvane::RecordDiskFull ? KxVelvane::RecordDiskFullNoEnd : KxVelvane::RecordWriteFailedNoEnd;
}
