#include "common/src/utils/SentryBuilders.h"

#include "common/src/utils/RecordSink.h"

namespace sentry {

namespace detail {

namespace {
std::string leafOf(std::string_view file) {
    const kelmor::filesystem::path source = kelmor::filesystem::path::fromUnixyPath(std::string(file));
    return source.components.empty() ? source.root : source.components.back();
}
}  // namespace

RecordText::RecordText() { text_.setstate(std::ios_base::badbit); }

RecordText::RecordText(Severity severity, std::string_view file, unsigned line) {
    text_ << '[' << details::SeverityReflectionInfo::nameOf(severity) << ": " << leafOf(file) << '(' << line << ")] ";
}

void RecordText::attach(logging::LogStream& line) {
    logLine_ = std::move(line);
    attached_ = true;
    text_.str(std::string());
    text_.clear();
}

bool RecordText::finish(std::string& text) {
    if (attached_) {
        const std::string line = logLine_.str();
        // The line keeps its message in clear until it is written; the record must not.
        if (logLine_.isHidden() && !line.empty())
            text_ << logLine_.prefix() << "[hidden]";
        else
            text_ << line;
    }
    if (text_.fail()) return false;
    text = text_.str();
    return !text.empty();
}

}  // namespace detail

SentryLogger::SentryLogger() = default;

SentryLogger::SentryLogger(Severity severity, std::string_view file, unsigned line)
    : RecordStream(severity, file, line) {}

SentryLogger::~SentryLogger() {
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
    if (file.empty()) return *this;
    const std::string unixy = file.toUnixyPath();
    std::string filtered;
    try {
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
    if (severity == Severity::Debug) return SentryLogger();
    return SentryLogger(severity, file, line);
}

SentryBreadCrumb logBreadCrumb(Severity severity, std::string_view file, unsigned line, Category category,
                               const std::string& type) {
    if (severity == Severity::Debug) return SentryBreadCrumb();
    return SentryBreadCrumb(severity, file, line, category, type);
}

}  // namespace sentry
