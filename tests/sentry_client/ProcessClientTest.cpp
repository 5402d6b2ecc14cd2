// The process's client: made from the build's settings, fed by the builders, and stopped at
// exit before the network library's clean-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "common/src/utils/RecordSink.h"
#include "common/src/utils/SentryAPI.h"
#include "common/src/utils/SentryBuilders.h"
#include "tests/sentry_client/StoreReceiver.h"

extern char** environ;

namespace sentry {
namespace {

TEST(ProcessSentryClient, MadeFromTheBuildSettings) {
    const details::Configuration& config = sentryClient.configuration();
    EXPECT_EQ(config.protocol, KELMOR_SENTRY_PROTOCOL);
    EXPECT_EQ(config.publicKey, KELMOR_SENTRY_PUBLIC_KEY);
    EXPECT_EQ(config.host, KELMOR_SENTRY_HOST);
    EXPECT_EQ(config.project, KELMOR_SENTRY_PROJECT);
    if (config.protocol.empty() || config.publicKey.empty() || config.host.empty() || config.project.empty()) {
        EXPECT_FALSE(config.enabled);
    }
}

TEST(ProcessSentryClient, BuildersRecordIntoIt) {
    ASSERT_EQ(recordSink().get(), &sentryClient);
    SENTRY_BREADCRUMB(Info, config) << "wired #1";
    const details::SentryMessage event = sentryClient.currentEvent();
    const auto& values = event.breadcrumbs.get().at("values");
    ASSERT_FALSE(values.empty());
    EXPECT_NE(values.back().message.get().find("] wired #1"), std::string::npos) << values.back().message.get();
    EXPECT_EQ(values.back().category.get(), "config");
}

// A static client with an upload in flight at exit: the upload is aborted after the grace
// period and handled before the network library is cleaned up, and the process exits cleanly
// instead of waiting out the upload's 20 seconds or leaving the transfer behind.
TEST(ProcessSentryClient, ExitStopsUploadsBeforeTheNetworkCleanup) {
    test::StoreReceiver receiver({R"({"hold": 30})"});
    ASSERT_TRUE(receiver.running());
    const std::string errors = std::string(KELMOR_BINARY_DIR) + "/sentry_exit_helper." + std::to_string(::getpid()) + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = SENTRY_EXIT_HELPER;
    std::string host = receiver.host();
    char* argv[] = {program.data(), host.data(), nullptr};
    pid_t pid = -1;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const auto took = std::chrono::steady_clock::now() - started;

    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(errors.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    EXPECT_LT(took, std::chrono::seconds(15)) << text.str();
    EXPECT_EQ(receiver.requests().size(), 1u);
    // The handler saw the upload end, aborted, with libcurl still in place.
    EXPECT_NE(text.str().find("Callback aborted"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace sentry
