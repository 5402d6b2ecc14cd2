/*
 * Finds a bundle's executable name by plain text search in its property list, without parsing the
 * XML. The first matching key counts wherever it stands, and entities such as &amp; in the value
 * stay undecoded.
 */
#include "platform/frameworks/InfoPlist.h"

#include <fstream>
#include <sstream>

namespace kelmor::platform::frameworks {
namespace {

// The text of the <string> element that follows `<key>name</key>`, skipping blanks between.
std::optional<std::string> stringAfterKey(const std::string& plist, const std::string& name) {
    const std::string key = "<key>" + name + "</key>";
    const auto at = plist.find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto open = plist.find_first_not_of(" \t\r\n", at + key.size());
    const std::string tag = "<string>";
    // Only a string element directly after the key counts: with "<key>K</key>
    // <string>run</string>" the name K gives "run", while an XML comment or another element in
    // between gives nothing.
    if (open == std::string::npos || plist.compare(open, tag.size(), tag) != 0) return std::nullopt;
    const auto begin = open + tag.size();
    const auto end = plist.find("</string>", begin);
    if (end == std::string::npos) return std::nullopt;
    return plist.substr(begin, end - begin);
}

} // namespace

std::optional<std::string> bundleExecutableName(const std::string& bundleFolder) {
    std::ifstream in(bundleFolder + "/Contents/Info.plist", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto name = stringAfterKey(text.str(), "CFBundleExecutable");
    if (!name || name->empty() || name->find('/') != std::string::npos) return std::nullopt;
    return name;
}

} // namespace kelmor::platform::frameworks
