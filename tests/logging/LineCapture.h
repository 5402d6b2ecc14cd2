#pragma once
// Installs a handler on the process log that records every line, for the in-process tests.
// Each fixture gets its own store, so lines of earlier tests never show up.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LineCapture : public ::testing::Test {
protected:
    void SetUp() override;

    std::vector<std::string> lines() const;

private:
    struct Store {
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Store> store_ = std::make_shared<Store>();
};
