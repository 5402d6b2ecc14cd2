#pragma once
// One log line under construction. Made by logging::log (or the KELMOR_LOG macro); the caller
// streams the message into it, and the line goes to the process's log system when the stream is
// destroyed, normally at the end of the statement that made it.
//
// What callers may rely on:
//  - The stream's text starts with the line head, "[Severity: date time: file(line)] ", which is
//    also kept as prefix(). The message follows it.
//  - hide() seals the whole message part (not the head) when the line ends, whether it was
//    called before or after the message was streamed.
//  - A stream in a bad or failed state writes nothing; a default-constructed stream (a Debug
//    line) is one, so insertions into it are ignored.
//  - Moving transfers everything (text, head, hidden flag, state) and leaves the source inert: it
//    writes nothing, and insertions into it are ignored. Move assignment first ends the line the
//    target held (writing it when it is enabled) and then takes over the source's line; this is
//    how a record builder adopts a log line streamed into it.
//  - Destruction never throws.
//  - str() of a hidden line still holds its message in clear: only the written line is sealed,
//    so code that forwards a line's text elsewhere checks isHidden() first.
#include <sstream>
#include <string>
#include <string_view>

#include "logging/Severity.h"

namespace logging {

class LogStream : public std::ostringstream {
public:
    // A disabled stream: never written.
    LogStream();
    // Composes the line head for `file` (its last path component) and `line`.
    LogStream(Severity severity, std::string_view file, unsigned int line);
    LogStream(LogStream&& other);
    LogStream& operator=(LogStream&& other);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream() override;

    LogStream& hide() noexcept {
        hidden_ = true;
        return *this;
    }

    bool isHidden() const noexcept { return hidden_; }
    const std::string& prefix() const noexcept { return prefix_; }
    // True when the line will be written as things stand (no bad or fail bit).
    bool isEnabled() const noexcept { return !(rdstate() & (std::ios_base::badbit | std::ios_base::failbit)); }

private:
    void writeLine() noexcept;
    void makeInert() noexcept;
    void takeOver(LogStream& other) noexcept;

    std::string prefix_;
    bool hidden_ = false;
};

}  // namespace logging
