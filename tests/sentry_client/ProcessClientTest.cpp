// The process's client: made from the build's settings, fed by the builders, and stopped at
// exit before the network library's clean-up.

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// A static client with uploads in flight at exit, more than the queue runs at once: they are
// aborted after the grace period and handled before the network library is cleaned up, and the
// process exits cleanly instead of waiting out the uploads' 20 seconds or leaving transfers
// behind. The aborted uploads are still recorded while the exit handlers run, so everything
// that records must outlive the stop; a few runs give that a fair chance to go wrong.
TEST(ProcessSentryClient, ExitStopsUploadsBeforeTheNetworkCleanup) {
    constexpr int events = 40;
    for (int run = 0; run < 3; ++run) {
        test::StoreReceiver receiver(std::vector<std::string>(events, R"({"hold": 30})"));
        ASSERT_TRUE(receiver.running());
        const std::string errors =
            std::string(KELMOR_BINARY_DIR) + "/sentry_exit_helper." + std::to_string(::getpid()) + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = SENTRY_EXIT_HELPER;
        std::string host = receiver.host();
        std::string count = std::to_string(events);
        char* argv[] = {program.data(), host.data(), count.data(), nullptr};
        pid_t pid = -1;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(15))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ended = ::waitpid(pid, &status, 0);
        }
        ASSERT_EQ(ended, pid);

        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(errors.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": killed (signal " << WTERMSIG(status) << ")\n" << text.str();
        EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
        EXPECT_FALSE(receiver.requests().empty());
        // The handler saw every upload end, aborted, with libcurl still in place.
        int aborted = 0;
        for (size_t at = text.str().find("Callback aborted"); at != std::string::npos;
             at = text.str().find("Callback aborted", at + 1))
            ++aborted;
        EXPECT_EQ(aborted, events) << text.str();
    }
}

}  // namespace
}  // namespace sentry
