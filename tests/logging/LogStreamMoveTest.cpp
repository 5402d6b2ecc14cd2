// Moving a line: the new owner writes it once, with its head and hidden flag; the source is
// inert. This is how record builders adopt a line streamed into them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "LineCapture.h"
#include "logging/Log.h"

namespace {

using logging::LogStream;
using logging::Severity;

class LogStreamMove : public LineCapture {};

TEST_F(LogStreamMove, MoveConstructionWritesOnceAndLeavesTheSourceInert) {
    {
        LogStream source = logging::log(Severity::Info, "a.cpp", 3);
        source << "first ";
        // The head is saved before the move, as the source is no longer a valid thing to compare
        // with afterwards.
        const std::string head = source.prefix();
        LogStream target(std::move(source));
        EXPECT_EQ(target.prefix(), head);
        EXPECT_TRUE(target.isEnabled());
        EXPECT_FALSE(source.isEnabled());
        // Inserting into a moved-from stream is allowed and has no effect.
        source << "into the moved-from stream";
        EXPECT_EQ(source.str(), "");
        target << "second";
    }
    // Both streams have ended with the block, yet only the target wrote.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("a.cpp(3)] first second"), std::string::npos) << lines()[0];
}

TEST_F(LogStreamMove, MoveAssignmentEndsTheTargetsLineThenTakesOverTheSource) {
    {
        LogStream target = logging::log(Severity::Info, "target.cpp", 1);
        target << "old line";
        LogStream source = logging::log(Severity::Error, "source.cpp", 2);
        source << "adopted ";
        // Assignment finishes the target's current line first. "old line" is therefore written
        // here, before the adopted line, which waits until target is destroyed.
        target = std::move(source);
        target << "line";
        source << "lost";
    }
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_NE(lines()[0].find("target.cpp(1)] old line"), std::string::npos) << lines()[0];
    EXPECT_NE(lines()[1].find("source.cpp(2)] adopted line"), std::string::npos) << lines()[1];
    // The severity came over with the source: the target began as Info.
    EXPECT_EQ(lines()[1].rfind("[Error: ", 0), 0u);
}

TEST_F(LogStreamMove, AdoptingIntoADisabledStreamWritesOnlyTheAdoptedLine) {
    {
        // A default-constructed stream is disabled, so "ignored" is neither written nor carried
        // into the line adopted next.
        LogStream holder;  // what a record builder starts with
        holder << "ignored";
        holder = logging::log(Severity::Warning, "b.cpp", 9);
        holder << "text";
    }
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("b.cpp(9)] text"), std::string::npos);
}

TEST_F(LogStreamMove, TheHiddenFlagTravelsWithTheLine) {
    {
        LogStream source = logging::log(Severity::Info, "c.cpp", 4);
        source.hide() << "secret";
        // If the flag stayed behind, the target would write "secret" in plain text.
        LogStream target(std::move(source));
        EXPECT_TRUE(target.isHidden());
        EXPECT_FALSE(source.isHidden());
    }
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].find("secret"), std::string::npos) << lines()[0];
    // The prefix is left open because hidden text appears either as "[DATA]" with sealed data or
    // as "[DATA SAVE FAILED]".
    EXPECT_NE(lines()[0].find("c.cpp(4)] [DATA"), std::string::npos) << lines()[0];
}

}  // namespace
