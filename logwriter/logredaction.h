#pragma once
// Keeping secrets out of log lines. Push addresses are logged, push codes
// never: an address loses its user info, query and fragment (a platform may
// put a token there), and a known secret is masked wherever it appears.

#include <string>
#include <string_view>

// "rtmp://user:pw@host:1935/live?token=x#f" -> "rtmp://host:1935/live".
std::string redactUrl(std::string_view url);

// Like redactUrl, and the path is cut after its first segment, which is where
// RTMP puts the application; the stream key behind it is masked:
// "rtmp://host/live/KEY" -> "rtmp://host/live/***".
std::string redactStreamUrl(std::string_view url);

// Every URL inside free text goes through redactStreamUrl.
std::string redactUrlsInText(std::string_view text);

// Masks each occurrence of `secret` in `text` with "***".
void maskSecret(std::string& text, std::string_view secret);
