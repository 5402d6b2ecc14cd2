// Another module's log handle: adopting it sends this module's lines to its log system, and
// the shared handle is the process's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LineCapture.h"
#include "logging/Log.h"

namespace {

class Adoption : public LineCapture {};

TEST_F(Adoption, SharedHandleIsTheProcesssOwnSystem) {
    logging::LogHandle copy;
    copy = *logging::share();
    EXPECT_EQ(logging::share(), logging::share());
    copy->output("through a copy of the shared handle");
    EXPECT_EQ(lines(), std::vector<std::string>{"through a copy of the shared handle"});
}

TEST_F(Adoption, AdoptedSystemReceivesTheLines) {
    logging::LogHandle otherModule;
    auto received = std::make_shared<std::vector<std::string>>();
    otherModule->setHandler([received](std::string_view line) { received->emplace_back(line); });

    logging::open(otherModule);
    EXPECT_TRUE(logging::isOpen());
    EXPECT_EQ(logging::share()->operator->(), otherModule.operator->());
    KELMOR_LOG(Info) << "into the adopted system";

    ASSERT_EQ(received->size(), 1u);
    EXPECT_NE(received->front().find("] into the adopted system"), std::string::npos);
    EXPECT_TRUE(lines().empty());
}

}  // namespace
