#pragma once

#include <atomic>
#include <curl/curl.h>

namespace lumora {

// The libcurl pieces every HTTP user of the program shares: downloads,
// the update check and the sync's WebDAV client.

// curl_global_init, once per process, before the first handle.
void initCurlOnce();

// curl_easy_perform, but a raised cancel flag ends the transfer within a
// tenth of a second even while the server sends nothing (libcurl's progress
// callback alone comes only about once a second then).
CURLcode performCancellable(CURL* curl, const std::atomic<bool>* cancel);

} // namespace lumora
