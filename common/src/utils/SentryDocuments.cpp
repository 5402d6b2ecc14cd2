/*
 * Stamps breadcrumbs and events, bounds the breadcrumb list and registers the document types. One
 * SentryMessage serves successive events, so a reset clears just the fields of a single event and
 * lets the breadcrumbs gather across events.
 */
#include "common/src/utils/SentryDocuments.h"

#include "common/src/utils/SentryUtils.h"
#include "reflection/Registration.h"

namespace sentry::details {

SentryBreadCrumb::SentryBreadCrumb(const std::string& levelText, const std::string& categoryText,
                                   const std::string& typeText) {
    level = levelText;
    category = categoryText;
    type = typeText;
    timestamp = secondsSinceEpoch();
}

bool SentryMessage::addBreadCrumb(SentryBreadCrumb&& crumb) {
    std::vector<SentryBreadCrumb>& values = breadcrumbs["values"];
    values.push_back(std::move(crumb));
    // One crumb enters per call, so one erase restores the limit: 301 entries become 300, oldest
    // still first.
    if (values.size() > maxBreadCrumbs) values.erase(values.begin());
    return true;
}

void SentryMessage::resetAsNewEvent() {
    event_id = generateId();
    culprit = std::string();
    message = std::nullopt;
    timestamp = secondsSinceEpoch();
}

}  // namespace sentry::details

namespace sentry {

void registerTypes() {
    reflection::registerType<details::SentryMessage>();
    { details::SentryMessage registersFields; }
    reflection::registerType<details::PostResponseBody>();
    { details::PostResponseBody registersFields; }
}

}  // namespace sentry
