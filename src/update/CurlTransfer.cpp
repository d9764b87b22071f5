/*
 * Holds the libcurl helpers that the program's HTTP code uses. initCurlOnce sets up libcurl for
 * the process, and performCancellable runs a single easy handle through a private multi handle so
 * that a cancel flag is checked between short waits.
 */
#include "update/CurlTransfer.h"

#include <mutex>

namespace lumora {

void initCurlOnce()
{
    static std::once_flag once;
    // call_once runs the init just once, even when several threads arrive here together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLcode performCancellable(CURL* curl, const std::atomic<bool>* cancel)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            // The transfer's result comes from its DONE message; if none is read, CURLE_OK stays.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE)
                    result = msg->data.result;
            }
            break;
        }
        // Cancellation is checked after each perform step.
        if (cancel && cancel->load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits at most 100 ms for socket activity, which bounds how late a cancel is noticed.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Detaching leaves the easy handle usable for the caller's getinfo and cleanup.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace lumora
