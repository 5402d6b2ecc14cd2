#pragma once
// A message of the update decision, made by the pure steps and written by the driver.
//
// The deciding code returns its messages as values so that it touches no log and no record
// sink and can be checked with plain structures; the driver writes each with `emit`, which
// makes the log line and the record (a breadcrumb of category "update", or an error event)
// from one statement. The note keeps the source location where it was made, so the line and
// the record name the deciding line, not the driver's.
#include <source_location>
#include <string>
#include <vector>

#include "common/src/utils/SentryTypes.h"
#include "logging/Severity.h"

struct UpdateNote {
    enum class Record { Breadcrumb, Event };

    Record record = Record::Breadcrumb;
    sentry::Severity recordSeverity = sentry::Severity::Info;
    logging::Severity logSeverity = logging::Severity::Info;
    std::string text;
    std::source_location where;

    // A breadcrumb whose log line has the same severity.
    static UpdateNote breadcrumb(sentry::Severity severity, std::string text,
                                 std::source_location where = std::source_location::current());
    // A breadcrumb whose log line has another severity than the record.
    static UpdateNote breadcrumb(sentry::Severity severity, logging::Severity logSeverity, std::string text,
                                 std::source_location where = std::source_location::current());
    static UpdateNote event(sentry::Severity severity, logging::Severity logSeverity, std::string text,
                            std::source_location where = std::source_location::current());
};

using UpdateNotes = std::vector<UpdateNote>;

void emit(const UpdateNote& note);
void emit(const UpdateNotes& notes);
