#pragma once
// The relaunch mark: how many hand-offs to the updater executable came before this process.
//
// A bootstrap that hands off and sees the updater succeed relaunches the bundle with the
// environment variable kVariable set to its own count plus one; it gives its updater its own
// count (none for a first instance). The count lives in the mark alone, never on disk, so the
// user's next start begins again from nothing.
//
// An ordinary update needs at most kBound hand-offs: the bootstrap, then the components. The
// count therefore decides three things (LauncherConfiguration applies them):
//
//     mark          hand-offs  after a relaunch  may hand off  next instance's mark
//     absent        0          no                yes           "1"
//     "1"           1          yes               yes           "2"
//     "2"           2          yes               no            -
//     "3", "10"...  that many  yes               no            -
//     malformed     (bound)    yes               no            -
//
// After a relaunch the running bootstrap counts as current and a forced update (the repair that
// "--repair" asks for, already done by the updater before the relaunch) counts as a normal one.
// An instance that may not hand off records what is still outdated and starts as if nothing
// were.
//
// The value is read strictly: ASCII decimal digits only, without sign, blanks or leading zeros
// ("0" alone is zero). Anything else ("", "01", "1 ", "-1", "yes") is malformed and counts as the
// bound reached: a mark this program did not write says that the process was relaunched but not
// how often, so it may neither hand off nor force anything again. The chain can never grow from a
// value it cannot read.
#include <string>

class RelaunchMark {
public:
    static constexpr const char* kVariable = "KELMOR_RELAUNCHED";
    static constexpr unsigned kBound = 2;

    // No mark: a first instance.
    RelaunchMark() = default;
    // The mark from its text; null means the variable is not set. Pure.
    static RelaunchMark fromText(const char* value);
    static RelaunchMark fromEnvironment();

    // The hand-offs counted, capped at kBound (a malformed mark reads as kBound).
    unsigned handOffs() const { return handOffs_; }
    bool malformed() const { return malformed_; }
    bool afterRelaunch() const { return handOffs_ > 0; }
    bool mayHandOff() const { return handOffs_ < kBound; }

    // The value this process's updater gets; empty for a first instance (its updater gets no
    // mark). Only while mayHandOff().
    std::string updaterText() const;
    // The value of the instance that a relaunch after this process's hand-off starts. Only while
    // mayHandOff().
    std::string nextText() const;

private:
    unsigned handOffs_ = 0;
    bool malformed_ = false;
};
