#pragma once
// The one door to libcurl. Every libcurl call of the program goes through these forwarders,
// which fail softly (with the fixed results documented per function) while the library's
// global state is not initialised, so code that runs before start-up or after the exit-time
// clean-up never touches an uninitialised library.
//
// Callers that drive transfers hold a `CurlWrap::Session` while they are inside libcurl; the
// global clean-up waits for every open session, so it never pulls the library out from under
// a running worker.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace CurlWrap {

// 0 while libcurl's global state is not initialised, a fixed non-zero value once it is.
extern std::atomic<std::uint64_t> handle;
// Serialises initialize() and teardown().
extern std::mutex initialization_mutex;

// Starts libcurl's global state once per process and registers teardown() as an exit handler.
bool initialize();
// Ends libcurl's global state; every forwarder fails softly afterwards.
void teardown();

// Keeps the global clean-up away while held. Cheap; hold one around each burst of libcurl work.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::shared_lock<std::shared_mutex> lock_;
};

CURLM* multi_init();
CURLMcode multi_cleanup(CURLM* multi);
CURLMcode multi_perform(CURLM* multi, int* running);
CURLMcode multi_wait(CURLM* multi, curl_waitfd* fds, unsigned count, int timeoutMs, int* numfds);
CURLMsg* multi_info_read(CURLM* multi, int* msgs);
CURLMcode multi_add_handle(CURLM* multi, CURL* easy);
CURLMcode multi_remove_handle(CURLM* multi, CURL* easy);
CURLMcode multi_timeout(CURLM* multi, long* timeoutMs);
CURLMcode multi_fdset(CURLM* multi, fd_set* read, fd_set* write, fd_set* except, int* maxfd);

CURL* easy_init();
void easy_reset(CURL* easy);
void easy_cleanup(CURL* easy);
CURLcode easy_perform(CURL* easy);

// libcurl's write, read and header callbacks share one C signature, so one overload serves all three.
using DataCallback = size_t (*)(char* data, size_t size, size_t count, void* userdata);
using TransferInfoCallback = int (*)(void* userdata, curl_off_t downloadTotal, curl_off_t downloadNow,
                                     curl_off_t uploadTotal, curl_off_t uploadNow);

CURLcode easy_setopt(CURL* easy, CURLoption option, const char* value);
CURLcode easy_setopt(CURL* easy, CURLoption option, long value);
// 64-bit options (the *_LARGE ones); `long long` keeps this overload apart from `long`.
CURLcode easy_setopt(CURL* easy, CURLoption option, long long value);
CURLcode easy_setopt(CURL* easy, CURLoption option, void* value);
CURLcode easy_setopt(CURL* easy, CURLoption option, DataCallback value);
CURLcode easy_setopt(CURL* easy, CURLoption option, TransferInfoCallback value);

CURLcode easy_getinfo(CURL* easy, CURLINFO info, long* out);
CURLcode easy_getinfo(CURL* easy, CURLINFO info, char** out);

curl_slist* slist_append(curl_slist* list, const char* text);
void slist_free_all(curl_slist* list);

namespace testing {
// Makes easy_setopt answer CURLE_NOT_BUILT_IN for one option (CURLOPT_LASTENTRY: none), to
// exercise the paths where libcurl refuses a setting that this build always accepts.
void refuseOption(CURLoption option);
}  // namespace testing

}  // namespace CurlWrap
