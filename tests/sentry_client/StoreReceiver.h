// The loopback store receiver (tests/fixtures/store_receiver.py) as a child process of a test.
//
// The constructor starts it on 127.0.0.1 (port 0) for a project and key, with the scripted
// answers given (JSON objects, see the script), and waits for its port; `running()` says whether
// that worked. The destructor stops it and removes its log. Header-only so that the test
// executables need no library of their own.
#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/server_process.h"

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
        server_ = std::make_unique<fixtures::ServerProcess>(std::move(args));
    }

    ~StoreReceiver() {
        server_.reset();
        if (!log_.empty()) std::remove(log_.c_str());
    }

    StoreReceiver(const StoreReceiver&) = delete;
    StoreReceiver& operator=(const StoreReceiver&) = delete;

    bool running() const { return server_ && server_->running(); }
    // The host part of the store address: 127.0.0.1:<port>.
    std::string host() const { return "127.0.0.1:" + std::to_string(server_ ? server_->port() : -1); }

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
    std::string log_;
    std::unique_ptr<fixtures::ServerProcess> server_;
};

}  // namespace sentry::test
