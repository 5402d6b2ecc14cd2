/*
 * Sorts the errors a JSON parse collected into breadcrumbs, log lines and at most one event.
 */
#include "common/src/utils/ParseErrorReport.h"

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"

namespace sentry {

bool reportParseErrors(reflection::json::ParseRootContext& context, const std::string& what, unsigned count) {
    if (!context.hasErrors()) return true;
    bool failed = false;
    for (const auto& [location, message] : context.getErrors()) {
        if (message == reflection::json::ParseContext::UNKNOWN_KEY) {
            SENTRY_BREADCRUMB(Warning, parsing) << KELMOR_LOG(Warning) << what << ": " << location << ": " << message;
            continue;
        }
        failed = true;
        // With a count of 2 and five real errors, two become breadcrumbs and three only log lines;
        // unknown keys use up none of the count.
        if (count > 0) {
            SENTRY_BREADCRUMB(Error, parsing) << KELMOR_LOG(Error) << what << ": " << location << ": " << message;
            --count;
        } else {
            KELMOR_LOG(Error) << what << ": " << location << ": " << message;
        }
    }
    // Comes after the loop, so the breadcrumbs have reached the sink before the event is made.
    if (failed) SENTRY_EVENT(Error) << "Failed json parsing";
    return !failed;
}

}  // namespace sentry
