// The loopback store receiver (tests/fixtures/store_receiver.py) as a child process of a test.
//
// The constructor starts it on 127.0.0.1 (port 0) for a project and key, with the scripted
// answers given (JSON objects, see the script), and waits for its port; `running()` says whether
// that worked. The destructor stops it (stdin closed, then SIGTERM, then SIGKILL) and removes
// its log. Header-only so that the test executables need no library of their own.
#pragma once

#include <fcntl.h>
#include <json/reader.h>
#include <json/value.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sentry::test {

inline const std::string receiverProject = "4711";
inline const std::string receiverKey = "0123456789abcdef0123456789abcdef";

class StoreReceiver {
public:
    explicit StoreReceiver(const std::vector<std::string>& answers = {}) {
        char pattern[] = "/tmp/store-receiver-XXXXXX.log";
        const int fd = ::mkstemps(pattern, 4);
        if (fd < 0) return;
        ::close(fd);
        log_ = pattern;
        std::vector<std::string> args = {"python3", std::string(KELMOR_FIXTURES_DIR) + "/store_receiver.py",
                                         "--project", receiverProject, "--key", receiverKey, "--log", log_};
        for (const std::string& answer : answers) {
            args.push_back("--answer");
            args.push_back(answer);
        }
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        if (pid_ > 0) port_ = readPort(out[0]);
        ::close(out[0]);
    }

    ~StoreReceiver() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) stop();
        if (!log_.empty()) std::remove(log_.c_str());
    }

    StoreReceiver(const StoreReceiver&) = delete;
    StoreReceiver& operator=(const StoreReceiver&) = delete;

    bool running() const { return port_ > 0; }
    // The host part of the store address: 127.0.0.1:<port>.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // One object per request received so far, in arrival order (see the script for its members).
    std::vector<Json::Value> requests() const {
        std::vector<Json::Value> entries;
        std::ifstream in(log_);
        Json::CharReaderBuilder builder;
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            Json::Value entry;
            std::string errors;
            std::istringstream text(line);
            if (Json::parseFromStream(builder, text, &entry, &errors)) entries.push_back(entry);
        }
        return entries;
    }

    // The requests once at least `count` have arrived, or what arrived within `timeout`.
    std::vector<Json::Value> waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<Json::Value> entries = requests();
        while (entries.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            entries = requests();
        }
        return entries;
    }

private:
    static int readPort(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return -1;
            line.append(buffer, static_cast<size_t>(n));
        }
        if (line.rfind("PORT ", 0) != 0) return -1;
        return std::atoi(line.c_str() + 5);
    }

    void stop() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            if (attempt == 20) ::kill(pid_, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    std::string log_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = -1;
};

}  // namespace sentry::test
