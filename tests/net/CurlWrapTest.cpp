// The libcurl guard before the library starts (and after its clean-up).
#include <gtest/gtest.h>

#include "common/src/net/CurlWrap.h"
#include "common/src/net/NetInit.h"

namespace {

// Takes the library down, calls the CurlWrap forwarders with fake handles, and checks that each
// result is a fixed failure value instead of a crash. Multi calls that return a code give 1, easy
// ones give 2, and those that return a pointer give null. It then starts the library through
// initialize() and shows that the same wrapper hands out a real handle, so the two halves must
// stay in this order.
TEST(CurlWrap, EveryForwarderFailsSoftlyWhileTheLibraryIsDown) {
    CurlWrap::teardown();
    ASSERT_EQ(CurlWrap::handle.load(), 0u);
    // Stand-ins: none of these is a real libcurl object, so any call into libcurl would crash.
    auto* multi = reinterpret_cast<CURLM*>(0x10);
    auto* easy = reinterpret_cast<CURL*>(0x20);
    // The 99 is a value no forwarder reports, so the checks prove that the out-parameter was
    // written. It is set again before each such call.
    int number = 99;
    EXPECT_EQ(CurlWrap::multi_init(), nullptr);
    EXPECT_EQ(CurlWrap::multi_cleanup(multi), 1);
    EXPECT_EQ(CurlWrap::multi_perform(multi, &number), 1);
    EXPECT_EQ(number, 0);
    number = 99;
    EXPECT_EQ(CurlWrap::multi_wait(multi, nullptr, 0, 1000, &number), 1);
    // The count is -1 here and for multi_fdset, but 0 for multi_perform and multi_info_read.
    EXPECT_EQ(number, -1);
    number = 99;
    EXPECT_EQ(CurlWrap::multi_info_read(multi, &number), nullptr);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(CurlWrap::multi_add_handle(multi, easy), 1);
    EXPECT_EQ(CurlWrap::multi_remove_handle(multi, easy), 1);
    long timeout = 0;
    EXPECT_EQ(CurlWrap::multi_timeout(multi, &timeout), 1);
    number = 99;
    EXPECT_EQ(CurlWrap::multi_fdset(multi, nullptr, nullptr, nullptr, &number), 1);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(CurlWrap::easy_init(), nullptr);
    // These two return nothing, so reaching the next line is the check.
    CurlWrap::easy_reset(easy);
    CurlWrap::easy_cleanup(easy);
    EXPECT_EQ(CurlWrap::easy_perform(easy), 2);
    // The four calls pass a string, a long, a 64-bit integer and a pointer, so different argument
    // types are seen to fail alike.
    EXPECT_EQ(CurlWrap::easy_setopt(easy, CURLOPT_URL, "http://x/"), 2);
    EXPECT_EQ(CurlWrap::easy_setopt(easy, CURLOPT_VERBOSE, 1L), 2);
    EXPECT_EQ(CurlWrap::easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, 5LL), 2);
    EXPECT_EQ(CurlWrap::easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(nullptr)), 2);
    long code = 0;
    EXPECT_EQ(CurlWrap::easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code), 2);
    EXPECT_EQ(CurlWrap::slist_append(nullptr, "a: b"), nullptr);
    CurlWrap::slist_free_all(reinterpret_cast<curl_slist*>(0x30));

    ASSERT_TRUE(kelmor::net::initialize());
    EXPECT_NE(CurlWrap::handle.load(), 0u);
    EXPECT_TRUE(kelmor::net::initialize());  // a second start is harmless
    CURL* real = CurlWrap::easy_init();
    ASSERT_NE(real, nullptr);
    CurlWrap::easy_cleanup(real);
}

}  // namespace
