/*
 * Maps severities and categories to the texts sent to the service. Each table is built on the
 * first call, which C++ makes thread-safe, and is constant afterwards, so reading needs no lock.
 * Statics are destroyed in reverse order of construction, which is why SentryClient's constructor
 * calls both functions early.
 */
#include "common/src/utils/SentryTypes.h"

namespace sentry::details {

const std::map<Severity, std::string>& severityMapping() {
    static const std::map<Severity, std::string> table = {
        {Severity::Debug, "debug"},   {Severity::Info, "info"},           {Severity::Warning, "warning"},
        {Severity::Error, "error"},   {Severity::Exception, "exception"},
    };
    return table;
}

const std::map<Category, std::string>& categoryMapping() {
    // A new Category needs its entry added here by hand; the compiler does not compare table and
    // enum.
    static const std::map<Category, std::string> table = {
        {Category::startup, "startup"},
        {Category::shutdown, "shutdown"},
        {Category::auth, "auth"},
        {Category::messaging, "messaging"},
        {Category::game, "game"},
        {Category::network, "network"},
        {Category::analytics, "analytics"},
        {Category::product, "product"},
        {Category::skins, "skins"},
        {Category::thread, "thread"},
        {Category::modeldata, "modeldata"},
        {Category::config, "config"},
        {Category::vexalive, "vexalive"},
        {Category::test, "test"},
        {Category::update, "update"},
        {Category::file, "file"},
        {Category::parsing, "parsing"},
        {Category::orvalinthservices, "orvalinthservices"},
    };
    return table;
}

}  // namespace sentry::details
