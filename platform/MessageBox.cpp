#include "platform/Platform.h"

#include "platform/frameworks/Alert.h"

#include <utf8.h>

namespace kelmor::platform {
namespace {

// Alert texts must be UTF-8; a broken byte becomes U+FFFD instead of losing the whole message.
std::string displayable(const std::string& text) {
    std::string out;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

} // namespace

int showMessageBox(std::string text, std::string headline) {
    frameworks::Alert alert;
    alert.addButtonWithTitle("OK");
    alert.setMessageText(displayable(headline));
    alert.setInformativeText(displayable(text));
    alert.setAlertStyle(frameworks::AlertStyleWarning);
    return static_cast<int>(alert.runModal());
}

} // namespace kelmor::platform
