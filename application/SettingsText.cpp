// The settings' answers that are computed from texts alone.
#include "application/BuildConfig.h"
#include "application/Settings.h"
#include "platform/Platform.h"

std::vector<std::string> Settings::getJavaArguments() const {
    std::vector<std::string> result;
    auto it = args->cbegin();
    while (it != args->cend() && it->compare(0, 2, "--") != 0) ++it;
    // The update options are the bootstrap's own business; the launcher must not see them.
    for (; it != args->cend(); ++it) {
        if (*it != "--repair" && *it != "--skipUpdate") result.push_back(*it);
    }
    return result;
}

kelmor::filesystem::path Settings::getAppDataFolder() {
    return kelmor::platform::getAppDataFolder(BuildConfig.appDataName);
}

std::string Settings::getApplicationName() {
    return kelmor::platform::shouldUseJar() ? "Legacy Java launcher" : "Orvalinth launcher";
}

std::string Settings::getStringFromGame(const std::string& text) { return replaceString(text, "<game>", "Orvalinth"); }

std::string Settings::replaceString(std::string text, const std::string& from, const std::string& to) {
    // An empty pattern would be found at every position and never let the search advance.
    if (from.empty()) return text;
    std::size_t position = 0;
    while (position <= text.size()) {
        position = text.find(from, position);
        if (position == std::string::npos) break;
        text.replace(position, from.size(), to);
        position += to.size();
    }
    return text;
}
