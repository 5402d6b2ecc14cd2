#pragma once
// The libcurl callbacks of a transfer; each receives its NetRequestInternal as the data
// pointer and runs on the worker thread. Exposed for the queue and its tests only.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace kelmor::net {

// Body bytes to the handler's write; a refusal makes libcurl fail with its write error.
size_t data_in_callback(char* data, size_t size, size_t count, void* record);
// Aborts when the request's abort flag is 1, otherwise reports progress to the handler.
int progress_callback(void* record, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                      curl_off_t uploadNow);
// Stores "Name: value" lines in responseHeaders; the value keeps its leading blank and line end.
size_t header_callback(char* line, size_t size, size_t count, void* record);
// Hands the next part of the request body to libcurl.
size_t data_out_callback(char* buffer, size_t size, size_t count, void* record);

// The host of an http(s) address without user information and port; empty when it is none.
std::string getHost(const std::string& url);

}  // namespace kelmor::net
