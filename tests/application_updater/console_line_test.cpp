// The texts of the console progress window, checked without a terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "application/updater/ConsoleLine.h"

namespace {

using console::ByteCounts;
using console::LineState;

TEST(ConsoleLine, ByteCountsReadInBinaryUnitsWithOneDecimal) {
    // The number is rounded before the unit is settled: 1048575 / 1024 is 1023.999, which would
    // print as 1024.0, so it moves up to 1.0 MiB. Plain bytes have no decimal, and TiB is the
    // largest unit, so bigger values just grow.
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048575, "1.0 MiB"},  // never "1024.0 KiB"
        {3565158, "3.4 MiB"},
        {2147483648ull, "2.0 GiB"},
        {5ull << 40, "5.0 TiB"},
        {5ull << 50, "5120.0 TiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(console::formatByteCount(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(console::formatByteCounts({1258291, 3565158}), "1.2 MiB / 3.4 MiB");
    // A total of 0 means the size is unknown, and the done count stands alone.
    EXPECT_EQ(console::formatByteCounts({700, 0}), "700 B");
}

TEST(ConsoleLine, ProgressLineShowsBarPercentStatusAndCounts) {
    // The bar has 24 cells, so 37.5 percent fills 24 * 0.375 = 9. Values outside 0 to 100 are
    // clamped, and NaN counts as 0. An indeterminate state shows the spinner in place of bar and
    // percentage.
    const struct {
        LineState state;
        const char* line;
    } cases[] = {
        {{false, 0.0, "", std::nullopt}, "[........................]   0.0%"},
        {{false, 37.5, "Downloading update files...", ByteCounts{1258291, 3565158}},
         "[#########...............]  37.5%  Downloading update files...  1.2 MiB / 3.4 MiB"},
        {{false, 100.0, "Updating...", std::nullopt}, "[########################] 100.0%  Updating..."},
        {{false, 250.0, "", std::nullopt}, "[########################] 100.0%"},
        {{false, -4.0, "", std::nullopt}, "[........................]   0.0%"},
        {{false, std::numeric_limits<double>::quiet_NaN(), "", std::nullopt}, "[........................]   0.0%"},
        {{true, 37.5, "Inspecting...", std::nullopt}, "| Inspecting..."},
    };
    for (const auto& c : cases) EXPECT_EQ(console::progressLine(c.state, 0, 0), c.line);
}

TEST(ConsoleLine, SpinnerTurnsWithTheFrame) {
    LineState state{true, 0.0, "Cleaning up...", std::nullopt};
    std::string firsts;
    // Four glyphs take turns, so frame 4 shows the same one as frame 0.
    for (unsigned frame = 0; frame < 5; ++frame) firsts += console::progressLine(state, frame, 0).front();
    EXPECT_EQ(firsts, "|/-\\|");
}

TEST(ConsoleLine, LineIsCutBeforeTheLastColumnWithoutSplittingACharacter) {
    LineState state{true, 0.0, "Updating Orvalinth launcher \xC3\xA9t\xC3\xA9...", std::nullopt};
    // "| Updating Orvalinth launcher " is 30 characters; the 31st is the two bytes of "é".
    EXPECT_EQ(console::progressLine(state, 0, 31), "| Updating Orvalinth launcher ");
    // The last column stays free, so width 32 leaves 31 characters. The two bytes of "é" count as
    // one of them.
    EXPECT_EQ(console::progressLine(state, 0, 32), "| Updating Orvalinth launcher \xC3\xA9");
    EXPECT_EQ(console::progressLine(state, 0, 33), "| Updating Orvalinth launcher \xC3\xA9t");
    // Width 1 leaves no column at all, unlike width 0, which means no limit.
    EXPECT_EQ(console::progressLine(state, 0, 1), "");
}

TEST(ConsoleLine, ControlCharactersOfATextCannotMoveTheCursor) {
    // Each control byte becomes one space, and the "[2J" left without its escape is plain text.
    // The literal is split after \x7f because the following "e" would be read as another hex
    // digit.
    EXPECT_EQ(console::printable("a\nb\rc\033[2Jd\x7f" "e\tf"), "a b c [2Jd e f");
    EXPECT_EQ(console::printable("x\xC2\x9B" "31my"), "x 31my");       // C1 control sequence introducer
    // The no-break space, C2 A0, comes right after the C1 range, which ends at C2 9F.
    EXPECT_EQ(console::printable("caf\xC3\xA9 \xC2\xA0"), "caf\xC3\xA9 \xC2\xA0");  // ordinary UTF-8 stays
    LineState state{false, 10.0, "bad\rstatus", std::nullopt};
    // The status passes through the same cleaning on its way into the line.
    EXPECT_EQ(console::progressLine(state, 0, 0).find('\r'), std::string::npos);
}

TEST(ConsoleLine, TenthLineNamesThePercentAndCountsWhenKnown) {
    // The first argument counts tenths, so 4 stands for 40%.
    EXPECT_EQ(console::tenthLine(4, std::nullopt), "40%");
    EXPECT_EQ(console::tenthLine(10, ByteCounts{2048, 4096}), "100%  2.0 KiB / 4.0 KiB");
}

}  // namespace
