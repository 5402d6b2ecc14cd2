/*
 * Checks that loadStatusName and the stream operator give the same text for a LoadStatus. The rows
 * also pin the numbers 0 to 4; 5 and -1 lie just outside and print INVALID.
 */
#include "plugin/LoadStatus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace {

TEST(LoadStatus, EveryValuePrintsItsNameAndAnyOtherPrintsInvalid) {
    const std::pair<int, const char*> cases[] = {
        {0, "NotLoaded"}, {1, "LoadErrorNotPresent"}, {2, "LoadErrorABIMismatch"}, {3, "LoadErrorBadType"},
        {4, "Loaded"},    {5, "INVALID"},             {-1, "INVALID"},
    };
    for (const auto& [value, name] : cases) {
        const auto status = static_cast<LoadStatus>(value);
        EXPECT_STREQ(loadStatusName(status), name) << value;
        std::ostringstream printed;
        printed << status;
        EXPECT_EQ(printed.str(), name) << value;
    }
}

}  // namespace
