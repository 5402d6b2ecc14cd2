#include "application/utils/UpdatePreferences.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

using vorpel::SelectionStrategy;

constexpr const char* kNoClientIdentity =
    "Failed to get clientToken from configuration, launcher updater will fall back to using stable versions "
    "instead of controlled experiment versions.";

// jsoncpp reports most faults in `errors`, but throws for nesting deeper than its stack limit;
// that is one more unreadable file, not a reason to end the program.
bool parseStrict(const std::string& text, Json::Value& root, std::string& errors) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::istringstream in(text);
    try {
        return Json::parseFromStream(builder, in, &root, &errors);
    } catch (const Json::Exception& error) {
        errors = error.what();
        return false;
    }
}

// The identity from the file's own key; the default strategy follows from whether there is one.
SelectionStrategy readClientIdentity(const Json::Value& root, bool isProfiles, unsigned int& clientId,
                                     UpdateNotes& notes) {
    if (isProfiles) {
        const std::string token = root["clientToken"].asString();
        if (!token.empty()) {
            clientId = clientIdFromToken(token);
            return SelectionStrategy::ControlledExperiment;
        }
    } else {
        const Json::Value& device = root["deviceId"];
        if (!device.isNull()) {
            clientId = static_cast<unsigned int>(device.asLargestUInt());
            return SelectionStrategy::ControlledExperiment;
        }
    }
    notes.push_back(UpdateNote::breadcrumb(sentry::Severity::Warning, kNoClientIdentity));
    return SelectionStrategy::StableVersions;
}

SelectionStrategy readStrategy(const Json::Value& root, SelectionStrategy fallback) {
    const std::string text = root["updateStrategy"].asString();
    if (text == "stable_versions") return SelectionStrategy::StableVersions;
    if (text == "snapshots") return SelectionStrategy::Snapshots;
    return fallback;
}

bool readChannel(const Json::Value& root, bool isProfiles, std::string& channel) {
    const Json::Value& node = isProfiles ? root["settings"] : root;
    if (!node.isObject() || !node["channel"].isString()) return false;
    channel = node["channel"].asString();
    return true;
}

}  // namespace

unsigned int clientIdFromToken(const std::string& token) {
    unsigned int identity = 0;
    for (std::size_t i = 0; i < token.size() / 2; ++i) {
        // Only the pair itself is offered, so the conversion never reaches into the next pair
        // (it would past leading blanks), and an unreadable pair adds nothing.
        const char pair[3] = {token[2 * i], token[2 * i + 1], '\0'};
        unsigned short value = 0;
        if (std::sscanf(pair, "%2hx", &value) != 1) value = 0;
        identity ^= value;
    }
    return identity;
}

bool applyPreferenceText(const std::string& text, bool isProfiles, vorpel::SelectionStrategy& strategy,
                         unsigned int& clientId, std::string& channel, UpdateNotes& notes) {
    Json::Value root;
    std::string errors;
    if (!parseStrict(text, root, errors)) {
        notes.push_back(
            UpdateNote::breadcrumb(sentry::Severity::Error, "Failed to parse configuration file: " + errors));
        return false;
    }
    // A value of an unexpected type (a textual or negative "deviceId", an array at the root)
    // makes jsoncpp throw; it counts as an unreadable file.
    try {
        strategy = readStrategy(root, readClientIdentity(root, isProfiles, clientId, notes));
        return readChannel(root, isProfiles, channel);
    } catch (const Json::LogicError& error) {
        notes.push_back(UpdateNote::breadcrumb(
            sentry::Severity::Error, std::string("Failed to parse configuration file (LogicError): ") + error.what()));
    } catch (const Json::RuntimeError& error) {
        notes.push_back(
            UpdateNote::breadcrumb(sentry::Severity::Error,
                                   std::string("Failed to parse configuration file (RuntimeError): ") + error.what()));
    }
    return false;
}
