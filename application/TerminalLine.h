#pragma once
// An optional face of a progress window that redraws one line in place on a terminal which
// other text reaches too: the update driver's "OK" on standard output, message boxes shown as
// text on standard error. Such text would otherwise continue the drawn line. Whoever is about to
// write it, or knows that an update has ended, may look for this face with dynamic_cast and ask
// for the line to be ended first.
//
// After `endLine` the next text starts at the beginning of a line; the window draws again only
// once something it shows changes. A window that draws no line in place does nothing. Like the
// window's own operations, it may be called from any thread.

class TerminalLine {
public:
    virtual ~TerminalLine() = default;

    virtual void endLine() = 0;
};
