/*
 * Builds the text of events and breadcrumbs while a statement streams into them, and hands the
 * result to the record sink from the builder's destructor. Streamed values go to the attached log
 * line if there is one, otherwise to the builder's own stream. The destructor body runs before the
 * members are destroyed, so the sink has the record before the attached line ends.
 */
#include "common/src/utils/SentryBuilders.h"

#include "common/src/utils/RecordSink.h"
#include "logging/LineHead.h"

namespace sentry {

namespace detail {

RecordText::RecordText() = default;

RecordText::RecordText(Severity severity, std::string_view file, unsigned line) : enabled_(true) {
    const std::string_view name = details::SeverityReflectionInfo::nameOf(severity);
    const std::string_view leaf = logging::sourceFileName(file);
    const std::string number = std::to_string(line);
    // The 7 counts the fixed characters: "[", ": ", "(" and ")] ".
    head_.reserve(name.size() + leaf.size() + number.size() + 7);
    head_.append("[").append(name).append(": ").append(leaf).append("(").append(number).append(")] ");
}

std::ostringstream& RecordText::ownText() {
    // Opened at the end, since otherwise the first insertion would overwrite the head.
    if (!text_) text_.emplace(head_, std::ios_base::out | std::ios_base::ate);
    return *text_;
}

void RecordText::attach(logging::LogStream& line) {
    // A second attached line replaces the first, and later insertions go to the new one.
    if (logLine_)
        *logLine_ = std::move(line);
    else
        logLine_.emplace(std::move(line));
    // Whatever was streamed before the line was attached is dropped here and appears in neither
    // the line nor the record.
    text_.reset();
}

bool RecordText::finish(std::string& text) {
    if (logLine_) {
        // The line keeps its message in clear until it is written; the record must not.
        if (logLine_->isHidden() && !logLine_->str().empty())
            text = logLine_->prefix() + "[hidden]";
        else
            text = logLine_->str();
        return !text.empty();
    }
    if (!enabled_) return false;
    // Nothing was streamed in, so the head alone is the record.
    if (!text_) {
        text = head_;
    } else {
        // An insertion that put the stream in a failed state drops the whole record rather than
        // sending a partial text.
        if (text_->fail()) return false;
        text = text_->str();
    }
    return !text.empty();
}

}  // namespace detail

SentryLogger::SentryLogger() = default;

SentryLogger::SentryLogger(Severity severity, std::string_view file, unsigned line)
    : RecordStream(severity, file, line) {}

SentryLogger::~SentryLogger() {
    // An exception leaving a destructor would end the process, so building the text and calling
    // the sink both stay inside the try.
    try {
        std::string text;
        if (text_.finish(text)) recordSink()->captureError(text);
    } catch (...) {
        // A report that cannot be made is dropped; the call site never sees it.
    }
}

namespace {
// A value outside the table (a cast-in number) gets no text rather than stopping the record.
template <typename Key>
std::string textOf(const std::map<Key, std::string>& table, Key key) {
    const auto found = table.find(key);
    return found == table.end() ? std::string() : found->second;
}
}  // namespace

SentryBreadCrumb::SentryBreadCrumb() = default;

SentryBreadCrumb::SentryBreadCrumb(Severity severity, std::string_view file, unsigned line, Category category,
                                   const std::string& type)
    : RecordStream(severity, file, line),
      record_(textOf(details::severityMapping(), severity), textOf(details::categoryMapping(), category), type) {}

SentryBreadCrumb::~SentryBreadCrumb() {
    try {
        std::string text;
        if (text_.finish(text)) {
            record_.message = std::move(text);
            recordSink()->addBreadCrumb(std::move(record_));
        }
    } catch (...) {
    }
}

SentryBreadCrumb& SentryBreadCrumb::operator<<(const kelmor::filesystem::path& file) {
    // An empty path adds nothing, not even a separator.
    if (file.empty()) return *this;
    const std::string unixy = file.toUnixyPath();
    std::string filtered;
    try {
        // The whole path is filtered before it is shortened, because an entry that spans several
        // directories would no longer match the short form.
        filtered = recordSink()->filter(unixy);
    } catch (...) {
        filtered = unixy;
    }
    if (filtered != unixy)
        text_.put(filtered);
    else if (file.components.empty())
        text_.put(file.root);
    else
        text_.put(file.root + "/.../" + file.components.back());
    return *this;
}

SentryLogger logMessage(Severity severity, std::string_view file, unsigned line) {
    // The default builder starts disabled, so insertions are discarded until a line is attached.
    // Both returns construct the result in place, as the builder cannot be copied.
    if (severity == Severity::Debug) return SentryLogger();
    return SentryLogger(severity, file, line);
}

SentryBreadCrumb logBreadCrumb(Severity severity, std::string_view file, unsigned line, Category category,
                               const std::string& type) {
    if (severity == Severity::Debug) return SentryBreadCrumb();
    return SentryBreadCrumb(severity, file, line, category, type);
}

}  // namespace sentry
