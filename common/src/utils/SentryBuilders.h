#pragma once
// Stream builders for error reports. One statement makes a record, and usually the log line
// with the same text:
//
//     SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Could not read " << file;
//     SENTRY_BREADCRUMB(Info, network) << KELMOR_LOG(Info) << "NetQueue: Action finalized: " << url;
//
// Without an attached log line the record's text is "[Severity: file(line)] " and what was
// streamed in. With one, everything streamed afterwards goes into the line, and the record's
// text is the whole line (its head included); a hidden line contributes its head and
// "[hidden]" in place of its message, so sealed text never reaches the service in the clear.
// The record is handed to the record sink when the builder ends, then the log line is
// written. A Debug builder records nothing unless an enabled line is attached. Builders never
// throw and live for one statement.

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/src/utils/SentryDocuments.h"
#include "common/src/utils/SentryTypes.h"
#include "filesystem/path.h"
#include "logging/LogStream.h"

namespace sentry {

namespace detail {
// The parts both builders share: the attached line and the builder's own text. Most records
// carry a log line, which replaces the builder's own text, so that text's stream is only made
// on the first insertion before a line is attached, and the line is adopted by move
// construction rather than into a stream made in advance.
class RecordText {
public:
    RecordText();
    RecordText(Severity severity, std::string_view file, unsigned line);
    RecordText(RecordText&&) = delete;

    void attach(logging::LogStream& line);
    template <typename T>
    void put(const T& value) {
        if (logLine_)
            *logLine_ << value;
        else if (enabled_)
            ownText() << value;
    }
    // The record's text, or false when nothing is to be recorded.
    bool finish(std::string& text);

private:
    std::ostringstream& ownText();

    bool enabled_ = false;
    // "[Severity: file(line)] ", the whole text until something is streamed in.
    std::string head_;
    std::optional<logging::LogStream> logLine_;
    std::optional<std::ostringstream> text_;
};

// The stream operators both builders offer.
template <typename Builder>
class RecordStream {
public:
    Builder& operator<<(logging::LogStream&& line) {
        text_.attach(line);
        return static_cast<Builder&>(*this);
    }
    Builder& operator<<(logging::LogStream& line) {  // the result of LogStream::hide()
        text_.attach(line);
        return static_cast<Builder&>(*this);
    }
    template <typename T>
    Builder& operator<<(const T& value) {
        text_.put(value);
        return static_cast<Builder&>(*this);
    }

protected:
    RecordStream() = default;
    RecordStream(Severity severity, std::string_view file, unsigned line) : text_(severity, file, line) {}

    RecordText text_;
};
}  // namespace detail

class SentryLogger : public detail::RecordStream<SentryLogger> {
public:
    SentryLogger();
    SentryLogger(Severity severity, std::string_view file, unsigned line);
    SentryLogger(const SentryLogger&) = delete;
    SentryLogger& operator=(const SentryLogger&) = delete;
    ~SentryLogger();
};

class SentryBreadCrumb : public detail::RecordStream<SentryBreadCrumb> {
public:
    SentryBreadCrumb();
    SentryBreadCrumb(Severity severity, std::string_view file, unsigned line, Category category,
                     const std::string& type);
    SentryBreadCrumb(const SentryBreadCrumb&) = delete;
    SentryBreadCrumb& operator=(const SentryBreadCrumb&) = delete;
    ~SentryBreadCrumb();

    using RecordStream::operator<<;
    // A path goes in shortened to its root and leaf ("//.../leaf"), unless the record sink's
    // filter changes its text, in which case the filtered text goes in.
    SentryBreadCrumb& operator<<(const kelmor::filesystem::path& file);

private:
    details::SentryBreadCrumb record_;
};

SentryLogger logMessage(Severity severity, std::string_view file, unsigned line);
SentryBreadCrumb logBreadCrumb(Severity severity, std::string_view file, unsigned line, Category category,
                               const std::string& type);

}  // namespace sentry

// An event from the call site: SENTRY_EVENT(Error) << "text";
#define SENTRY_EVENT(severity) ::sentry::logMessage(::sentry::Severity::severity, __FILE__, __LINE__)
// A breadcrumb of type "default" from the call site: SENTRY_BREADCRUMB(Info, network) << "text";
#define SENTRY_BREADCRUMB(severity, category)                                                             \
    ::sentry::logBreadCrumb(::sentry::Severity::severity, __FILE__, __LINE__, ::sentry::Category::category, \
                            "default")
