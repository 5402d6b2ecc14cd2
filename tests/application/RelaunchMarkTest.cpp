// The relaunch mark read from its text: the count of hand-offs and what it allows.
#include <gtest/gtest.h>

#include <string>

#include "application/utils/RelaunchMark.h"

namespace {

TEST(RelaunchMark, CountsTheHandOffsAndStopsThemAtTheBound) {
    const struct {
        const char* value;  // null: the variable is not set
        unsigned handOffs;
        bool malformed, afterRelaunch, mayHandOff;
        const char* updater;  // the updater's mark, then the next instance's, while a hand-off may follow
        const char* next;
    } cases[] = {
        {nullptr, 0, false, false, true, "", "1"},
        {"0", 0, false, false, true, "", "1"},
        {"1", 1, false, true, true, "1", "2"},
        {"2", 2, false, true, false, nullptr, nullptr},
        {"3", 2, false, true, false, nullptr, nullptr},
        {"99999999999999999999999999", 2, false, true, false, nullptr, nullptr},
        // Malformed: no count to read, so the bound counts as reached.
        {"", 2, true, true, false, nullptr, nullptr},
        {"01", 2, true, true, false, nullptr, nullptr},
        {"1 ", 2, true, true, false, nullptr, nullptr},
        {" 1", 2, true, true, false, nullptr, nullptr},
        {"+1", 2, true, true, false, nullptr, nullptr},
        {"-1", 2, true, true, false, nullptr, nullptr},
        {"1x", 2, true, true, false, nullptr, nullptr},
        {"0x1", 2, true, true, false, nullptr, nullptr},
        {"yes", 2, true, true, false, nullptr, nullptr},
        {"\xd9\xa1", 2, true, true, false, nullptr, nullptr},  // ARABIC-INDIC DIGIT ONE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const RelaunchMark mark = RelaunchMark::fromText(c.value);
        EXPECT_EQ(mark.handOffs(), c.handOffs);
        EXPECT_EQ(mark.malformed(), c.malformed);
        EXPECT_EQ(mark.afterRelaunch(), c.afterRelaunch);
        EXPECT_EQ(mark.mayHandOff(), c.mayHandOff);
        if (c.next) {
            EXPECT_EQ(mark.updaterText(), c.updater);
            EXPECT_EQ(mark.nextText(), c.next);
        }
    }
}

// The bound follows from the count alone: each relaunch writes one more, so a chain started
// from no mark ends after two hand-offs, whatever keeps the components outdated.
TEST(RelaunchMark, AChainOfRelaunchesFromNoMarkAllowsTwoHandOffs) {
    RelaunchMark mark;
    int handOffs = 0;
    for (; mark.mayHandOff() && handOffs < 10; ++handOffs) {
        const std::string next = mark.nextText();
        mark = RelaunchMark::fromText(next.c_str());
    }
    EXPECT_EQ(handOffs, 2);
}

}  // namespace
