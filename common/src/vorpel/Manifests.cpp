#include "common/src/vorpel/Manifests.h"

#include <string>

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"
#include "reflection/Json.h"
#include "reflection/JsonParseContext.h"
#include "reflection/Registration.h"

namespace vorpel {

namespace {

// The line that error reports of this file carry; the error service groups reports by it.
constexpr unsigned kParseErrorLine = 39;

void registerManifestTypes() {
    reflection::registerType<Downloadable>();
    reflection::registerType<SourceEntry>();
    reflection::registerType<ReleaseManifest>();
    reflection::registerType<Availability>();
    reflection::registerType<ReleaseVersion>();
    reflection::registerType<Release>();
    reflection::registerType<ProductManifest>();
}

// An unregistered root type reads as nothing and without error, which would turn any product
// manifest into an empty one; every reader therefore makes sure the types are known first.
void ensureManifestTypesRegistered() {
    static const bool registered = (registerManifestTypes(), true);
    (void)registered;
}

}  // namespace

void init() { ensureManifestTypesRegistered(); }

template <class T>
std::optional<T> readManifest(const std::string& text) {
    ensureManifestTypesRegistered();
    T document{};
    reflection::json::ParseRootContext context("ProductManifest.json");
    Json::Value value = reflection::json::valueFromString(text, context);
    reflection::json::deserialize(reflection::TypeInfo::getMutable<T>(), &document, value, context);
    if (!context.hasErrors()) return document;
    for (const auto& [location, message] : context.getErrors()) {
        sentry::logMessage(sentry::Severity::Error, __FILE__, kParseErrorLine)
            << logging::log(logging::Severity::Error, __FILE__, kParseErrorLine)
            << "Error parsing manifest: " << location << ": " << message;
    }
    return std::nullopt;
}

template std::optional<ProductManifest> readManifest<ProductManifest>(const std::string&);
template std::optional<ReleaseManifest> readManifest<ReleaseManifest>(const std::string&);

std::optional<ProductManifest> readProductManifest(const std::string& text) {
    return readManifest<ProductManifest>(text);
}

std::optional<ReleaseManifest> readReleaseManifest(const std::string& text) {
    return readManifest<ReleaseManifest>(text);
}

}  // namespace vorpel
