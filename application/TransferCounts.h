#pragma once
// An optional second face of a progress window: the byte counts behind the percentage of a
// running download phase. The `Window` interface carries percentages only; a window that can
// show counts also derives from this, and whoever knows the counts may look for it with
// dynamic_cast and feed it. A window never fed shows no counts.
//
// `received` never exceeds `total` when both come from one report; `total` 0 means unknown.
// Like the window's own operations, it may be called from the network queue's worker thread.
#include <cstdint>

class TransferCounts {
public:
    virtual ~TransferCounts() = default;

    virtual void setTransferred(std::uint64_t received, std::uint64_t total) = 0;
    // The phase with counts is over (the next phase has none to show).
    virtual void clearTransferred() = 0;
};
