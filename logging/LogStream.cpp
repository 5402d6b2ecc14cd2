#include "logging/LogStream.h"

#include <chrono>

#include "logging/LineHead.h"
#include "logging/ProcessLog.h"

namespace logging {
namespace {

// At the end, so that text set with str() is continued, not overwritten.
constexpr std::ios_base::openmode openMode = std::ios_base::out | std::ios_base::ate;

}  // namespace

LogStream::LogStream() : std::ostringstream(openMode) {
    setstate(std::ios_base::badbit);
}

LogStream::LogStream(Severity severity, std::string_view file, unsigned int line)
    : std::ostringstream(openMode) {
    *this << '[' << SeverityReflectionInfo::nameOf(severity) << ": ";
    writeUtcTime(*this, std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
    *this << ": " << sourceFileName(file) << '(' << line << ")] ";
    prefix_ = str();
}

LogStream::LogStream(LogStream&& other) : std::ostringstream(std::move(other)) {
    takeOver(other);
}

LogStream& LogStream::operator=(LogStream&& other) {
    if (this == &other) return *this;
    writeLine();
    // Taken over piece by piece rather than by the base's move assignment, whose swap of the
    // virtual base trips a false overflow warning in g++ 12; the text keeps its end position
    // because the stream is opened at the end (ate).
    copyfmt(other);
    str(std::move(other).str());
    clear(other.rdstate());
    takeOver(other);
    return *this;
}

LogStream::~LogStream() {
    writeLine();
}

void LogStream::takeOver(LogStream& other) noexcept {
    prefix_.swap(other.prefix_);
    hidden_ = other.hidden_;
    other.makeInert();
}

void LogStream::makeInert() noexcept {
    try {
        str(std::string());
    } catch (...) {
    }
    prefix_.clear();
    hidden_ = false;
    setstate(std::ios_base::badbit);
}

void LogStream::writeLine() noexcept {
    if (!isEnabled()) return;
    // After the process log is gone (static destruction), nothing of it may be touched again.
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    try {
        detail::ProcessLog& log = detail::processLog();
        if (!log.logSystem) return;
        std::string text = str();
        if (hidden_) {
            const std::string_view message =
                prefix_.size() < text.size() ? std::string_view(text).substr(prefix_.size()) : std::string_view();
            text = prefix_ + log.sealer.seal(message);
        }
        log.logSystem->output(text);
    } catch (...) {
        // A line that cannot be composed is lost; the caller's statement goes on.
    }
    makeInert();
}

}  // namespace logging
