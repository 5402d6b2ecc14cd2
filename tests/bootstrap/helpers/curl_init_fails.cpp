// Preloaded into a bootstrap run to make the network library's global start fail, as it does
// when libcurl cannot initialise its TLS or resolver back-ends.
#include <curl/curl.h>

extern "C" CURLcode curl_global_init(long) {
    return CURLE_FAILED_INIT;
}
