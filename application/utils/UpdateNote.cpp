/*
 * Builds the messages of the update decision and later writes them to the log and the record sink.
 * The factory methods only fill a value; output happens in emit, so notes can be gathered first
 * and written afterwards.
 */
#include "application/utils/UpdateNote.h"

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"

namespace {

// Error and any severity without a case of its own become Error, so a more serious record is not
// logged at a lower level.
logging::Severity sameSeverity(sentry::Severity severity) {
    switch (severity) {
        case sentry::Severity::Debug:
            return logging::Severity::Debug;
        case sentry::Severity::Info:
            return logging::Severity::Info;
        case sentry::Severity::Warning:
            return logging::Severity::Warning;
        default:
            return logging::Severity::Error;
    }
}

}  // namespace

// The default argument for where is evaluated at the call. Calling current() in this body instead
// would record this place for every such note.
UpdateNote UpdateNote::breadcrumb(sentry::Severity severity, std::string text, std::source_location where) {
    return {Record::Breadcrumb, severity, sameSeverity(severity), std::move(text), where};
}

UpdateNote UpdateNote::breadcrumb(sentry::Severity severity, logging::Severity logSeverity, std::string text,
                                  std::source_location where) {
    return {Record::Breadcrumb, severity, logSeverity, std::move(text), where};
}

UpdateNote UpdateNote::event(sentry::Severity severity, logging::Severity logSeverity, std::string text,
                             std::source_location where) {
    return {Record::Event, severity, logSeverity, std::move(text), where};
}

void emit(const UpdateNote& note) {
    const char* file = note.where.file_name();
    const unsigned line = note.where.line();
    if (note.record == UpdateNote::Record::Event) {
        sentry::logMessage(note.recordSeverity, file, line) << logging::log(note.logSeverity, file, line) << note.text;
    } else {
        sentry::logBreadCrumb(note.recordSeverity, file, line, sentry::Category::update, "default")
            << logging::log(note.logSeverity, file, line) << note.text;
    }
}

// Writes in list order, which keeps the steps of a decision readable; an empty list writes
// nothing.
void emit(const UpdateNotes& notes) {
    for (const auto& note : notes) emit(note);
}
