#pragma once
// One owner for each libcurl handle.

#include <curl/curl.h>

#include <memory>

namespace wirekit {

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlMultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiCleanup>;

struct CurlListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// Appends `line` to `list`; false, with the list as it was, when curl has no memory for it.
inline bool appendToList(CurlList& list, const char* line)
{
    curl_slist* longer = curl_slist_append(list.get(), line);
    if (!longer)
        return false;
    list.release();
    list.reset(longer);
    return true;
}

} // namespace wirekit
