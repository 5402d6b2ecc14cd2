/*
 * Forwards libcurl calls behind one atomic flag and orders start and clean-up against running
 * workers. initialize() sets the flag once the global start has succeeded; teardown() clears it,
 * waits for the shared locks of open Sessions, and then ends the library. The forwarders test the
 * flag without taking a lock, so a passed test holds for the length of the call only if the caller
 * has a Session open.
 */
#include "common/src/net/CurlWrap.h"

#include <cstdlib>

namespace CurlWrap {

std::atomic<std::uint64_t> handle{0};
std::mutex initialization_mutex;

namespace {

constexpr std::uint64_t kInitialised = 0x6b656c6d6f72;  // any non-zero value will do

// Sessions hold this shared; the global clean-up takes it exclusively.
std::shared_mutex& usageMutex() {
    // Built on first use, so the first caller decides its place in the order of destruction at
    // exit; initialize() relies on this.
    static std::shared_mutex mutex;
    return mutex;
}

std::atomic<int> refusedOption{CURLOPT_LASTENTRY};

// The acquire load pairs with the release store in initialize(): a thread that sees the flag set
// also sees libcurl's finished global state.
bool ready() { return handle.load(std::memory_order_acquire) != 0; }

}  // namespace

bool initialize() {
    std::lock_guard<std::mutex> lock(initialization_mutex);
    if (ready()) return true;
    // A failure leaves the flag at 0, so a later call tries again.
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return false;
    static bool exitHandlerRegistered = false;
    if (!exitHandlerRegistered) {
        // Touch the usage mutex first so that it outlives the exit handler that locks it.
        usageMutex();
        std::atexit(&teardown);
        exitHandlerRegistered = true;
    }
    handle.store(kInitialised, std::memory_order_release);
    return true;
}

void teardown() {
    std::lock_guard<std::mutex> lock(initialization_mutex);
    // Covers an explicit teardown followed by the one at exit: the second finds the flag at 0 and
    // leaves.
    if (!ready()) return;
    // Forwarders fail softly from here on, so a busy worker cannot keep the clean-up waiting;
    // the exclusive lock then waits for calls already inside libcurl.
    handle.store(0, std::memory_order_release);
    std::unique_lock<std::shared_mutex> exclusive(usageMutex());
    curl_global_cleanup();
}

// Blocks while a clean-up is in progress; afterwards the forwarders see the flag at 0 and fail
// softly.
Session::Session() : lock_(usageMutex()) {}
Session::~Session() = default;

CURLM* multi_init() { return ready() ? curl_multi_init() : nullptr; }

CURLMcode multi_cleanup(CURLM* multi) { return ready() ? curl_multi_cleanup(multi) : CURLM_BAD_HANDLE; }

CURLMcode multi_perform(CURLM* multi, int* running) {
    if (!ready()) {
        *running = 0;
        return CURLM_BAD_HANDLE;
    }
    return curl_multi_perform(multi, running);
}

CURLMcode multi_wait(CURLM* multi, curl_waitfd* fds, unsigned count, int timeoutMs, int* numfds) {
    if (!ready()) {
        *numfds = -1;
        return CURLM_BAD_HANDLE;
    }
    return curl_multi_wait(multi, fds, count, timeoutMs, numfds);
}

// The null result ends a caller's drain loop, as in thread_fn, when libcurl is not initialised.
CURLMsg* multi_info_read(CURLM* multi, int* msgs) {
    if (!ready()) {
        *msgs = 0;
        return nullptr;
    }
    return curl_multi_info_read(multi, msgs);
}

CURLMcode multi_add_handle(CURLM* multi, CURL* easy) {
    return ready() ? curl_multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) {
    return ready() ? curl_multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

// When libcurl is not initialised, *timeoutMs keeps its old value, so callers must look at the
// result code.
CURLMcode multi_timeout(CURLM* multi, long* timeoutMs) {
    return ready() ? curl_multi_timeout(multi, timeoutMs) : CURLM_BAD_HANDLE;
}

CURLMcode multi_fdset(CURLM* multi, fd_set* read, fd_set* write, fd_set* except, int* maxfd) {
    if (!ready()) {
        *maxfd = -1;
        return CURLM_BAD_HANDLE;
    }
    return curl_multi_fdset(multi, read, write, except, maxfd);
}

CURL* easy_init() { return ready() ? curl_easy_init() : nullptr; }

void easy_reset(CURL* easy) {
    if (ready()) curl_easy_reset(easy);
}

void easy_cleanup(CURL* easy) {
    // Without the global state the handle is not freed, which is why abandonTransfers parks such
    // handles.
    if (ready()) curl_easy_cleanup(easy);
}

CURLcode easy_perform(CURL* easy) { return ready() ? curl_easy_perform(easy) : CURLE_FAILED_INIT; }

namespace {
// curl_easy_setopt is variadic, so the argument's type must be exactly the one libcurl reads for
// the option. The overloads below fix T for that reason; a plain int is ambiguous between long and
// long long and does not compile, hence literals such as 60L at the call sites.
template <typename T>
CURLcode setopt(CURL* easy, CURLoption option, T value) {
    if (!ready()) return CURLE_FAILED_INIT;
    if (option == refusedOption.load(std::memory_order_relaxed)) return CURLE_NOT_BUILT_IN;
    return curl_easy_setopt(easy, option, value);
}
}  // namespace

CURLcode easy_setopt(CURL* easy, CURLoption option, const char* value) { return setopt(easy, option, value); }
CURLcode easy_setopt(CURL* easy, CURLoption option, long value) { return setopt(easy, option, value); }
CURLcode easy_setopt(CURL* easy, CURLoption option, long long value) {
    return setopt(easy, option, static_cast<curl_off_t>(value));
}
CURLcode easy_setopt(CURL* easy, CURLoption option, void* value) { return setopt(easy, option, value); }
CURLcode easy_setopt(CURL* easy, CURLoption option, DataCallback value) { return setopt(easy, option, value); }
CURLcode easy_setopt(CURL* easy, CURLoption option, TransferInfoCallback value) {
    return setopt(easy, option, value);
}

CURLcode easy_getinfo(CURL* easy, CURLINFO info, long* out) {
    return ready() ? curl_easy_getinfo(easy, info, out) : CURLE_FAILED_INIT;
}

// Callers preset *out, because it is left alone when libcurl is not initialised.
CURLcode easy_getinfo(CURL* easy, CURLINFO info, char** out) {
    return ready() ? curl_easy_getinfo(easy, info, out) : CURLE_FAILED_INIT;
}

// Null means either no memory or no initialised library; in both cases the old list is unchanged
// and still the caller's.
curl_slist* slist_append(curl_slist* list, const char* text) {
    return ready() ? curl_slist_append(list, text) : nullptr;
}

void slist_free_all(curl_slist* list) {
    if (ready()) curl_slist_free_all(list);
}

namespace testing {
void refuseOption(CURLoption option) { refusedOption.store(option, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace CurlWrap
