#include "plugin/Credits.h"

#include <json/writer.h>

#include <sstream>

#include "plugin/BuiltInCredits.h"
#include "reflection/Json.h"

LicenseInfo::LicenseInfo(const std::string& name_, const std::string& version_, const std::string& url_,
                         const std::string& license_)
    : name(name_), version(version_), url(url_), license(license_) {}

Credits::~Credits() = default;

namespace {

// A function-local static: its first use is guarded by the language, and it is destroyed at
// exit after everything made later in the run.
Credits& processCredits() {
    static Credits document = [] {
        Credits built;
        mergeCreditsInto(built, COMMON_LICENSES);
        mergeCreditsInto(built, CURL_LICENSES);
        return built;
    }();
    return document;
}

}  // namespace

void registerLicenseTypes() {
    Credits registering;
    (void)registering;
}

const Credits& getCredits() { return processCredits(); }

void mergeCredits(const char* json) { mergeCreditsInto(processCredits(), json); }

std::string getSerializedCredits() {
    std::ostringstream text;
    text << reflection::json::serialize(processCredits());
    return text.str();
}
