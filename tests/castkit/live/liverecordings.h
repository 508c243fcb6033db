#pragma once
// What a desktop live left in files, for the tests that run one through the
// rig: the RTMP server's recording of a stream and the local recordings'
// folder. The waits run the event loop, where the facade ends its live.

#include "nginxrtmp.h"
#include "tempdir.h"

#include <string>
#include <vector>

// The one recording of a stream, once nginx has closed it (its size holds
// still); the last file seen when that does not come within timeoutMs.
std::string finishedRecording(testsupport::NginxRtmpServer& rtmp, const std::string& stream, int timeoutMs);
using testsupport::filesIn;
