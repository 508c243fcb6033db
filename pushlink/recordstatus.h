#pragma once
// What a failed recording tells the anchor: a full disk (or quota) has a
// reason of its own; anything else is the failure of that step.

#include "ipushlink.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

inline KxVelvane::RecordStatus recordFailure(int avError, KxVelvane::RecordStatus otherwise)
{
    return avError == AVERROR(ENOSPC) || avError == AVERROR(EDQUOT) ? KxVelvane::RecordDiskFull : otherwise;
}
