// The updater executable as the bootstrap starts it: from the bundle folder, with the bundle
// options and the bootstrap's own arguments, its output going to a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>

#include <atomic>
#include <thread>

#include "tests/application_updater/updater_process.h"
#include "tests/application_updater/updater_run.h"

namespace {

using namespace kelmor_test;

class NativeUpdater : public UpdaterRun {
protected:
    // Runs the program to its end; its exit status, or -1 when it did not exit normally.
    // Standard output goes to `output`, or to `terminal` when that is open.
    int runProgram(std::vector<std::string> arguments, int terminal = -1) {
        arguments.front() = NATIVE_UPDATER;
        return waitForUpdater(startUpdater(NATIVE_UPDATER, std::move(arguments), bundle, output, errors, terminal));
    }

    fs::path dataFolder() const { return home / "Library" / "Application Support" / "orvalinth"; }

    fs::path output = temp.path() / "stdout.txt";
    fs::path errors = temp.path() / "stderr.txt";
};

TEST_F(NativeUpdater, UpdatesTheComponentsWritesItsOwnLogAndExitsWithZero) {
    publish("launcher-bootstrap", BuildConfig.version, kBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    // The bootstrap holds its own log open while it waits; the updater must leave it alone.
    writeFile(dataFolder() / "launcher_log.txt", "the bootstrap's lines\n");

    ASSERT_EQ(runProgram(updaterArguments({"-psn_0_1"})), 0) << readFile(errors);

    EXPECT_TRUE(holdsTree(launcherDir(), kCore));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
    EXPECT_EQ(readFile(dataFolder() / "launcher_log.txt"), "the bootstrap's lines\n");
    const std::string log = readFile(dataFolder() / "updater_log.txt");
    EXPECT_NE(log.find("] Running launcher updater (version " + std::string(BuildConfig.version) + ")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Vorpel update succeeded, writing version file to: "), std::string::npos);

    // Through a pipe the window writes plain lines, between the driver's own "OK" lines.
    const std::vector<std::string> lines = readLines(output.string());
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(BuildConfig.updateManifestURL));
    for (const char* line : {"Updating Orvalinth launcher...", "Updating Java runtime...", "Downloading manifest...",
                             "Downloading update files...", "Updating...", "Cleaning up...", "OK", "90%"})
        EXPECT_TRUE(has(line)) << line << " in " << readFile(output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OK"), 2);
    // The tenths reached while downloading carry the byte counts, and within one update their
    // total is the same planned one (a transfer that has not reported its length yet changes
    // the percentage, not the total shown).
    std::size_t withCounts = 0;
    std::string total;
    for (const std::string& line : lines) {
        if (line.rfind("Updating ", 0) == 0) total.clear();
        const std::size_t slash = line.find(" / ");
        if (line.find("%  ") == std::string::npos || slash == std::string::npos) continue;
        ++withCounts;
        if (total.empty()) total = line.substr(slash + 3);
        EXPECT_EQ(line.substr(slash + 3), total) << line;
    }
    EXPECT_GE(withCounts, 2u) << readFile(output);
}

TEST_F(NativeUpdater, OnATerminalTheDriversOkLinesStartLinesOfTheirOwn) {
    publish("launcher-bootstrap", BuildConfig.version, kBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    // A release manifest that takes a moment, so that the progress line is drawn before the
    // driver writes its "OK".
    ASSERT_TRUE(backend->setFault(releaseManifestPath("launcher-core", "2.0"), "slow", "\"rate\": 400"));
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 24;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios modes{};
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written, no "\r\n" for "\n"
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
    std::string text;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready <= 0) {
                if (done) break;
                continue;
            }
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    });

    const int status = runProgram(updaterArguments(), slave);
    done = true;
    reader.join();
    ::close(slave);
    ::close(master);

    ASSERT_EQ(status, 0) << readFile(errors);
    std::size_t ok = 0;
    for (std::size_t at = text.find("OK\n"); at != std::string::npos; at = text.find("OK\n", at + 1)) {
        ++ok;
        EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << ::testing::PrintToString(text);
    }
    EXPECT_EQ(ok, 2u) << ::testing::PrintToString(text);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(NativeUpdater, AFailedUpdateExitsWithOne) {
    publish("launcher-bootstrap", BuildConfig.version, kBundle);
    publish("launcher-core", "2.0", kCore);
    ASSERT_TRUE(backend->setFault(releaseManifestPath("launcher-core", "2.0"), "404"));

    EXPECT_EQ(runProgram(updaterArguments()), 1);
    EXPECT_NE(readFile(errors).find("Unable to update the Orvalinth Native Launcher"), std::string::npos)
        << readFile(errors);
    EXPECT_FALSE(fs::exists(launcherDir() / ".version"));
}

}  // namespace
