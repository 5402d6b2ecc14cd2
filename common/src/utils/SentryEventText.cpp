/*
 * Cuts the call site out of a record's head and joins it to the text behind.
 */
#include "common/src/utils/SentryEventText.h"

namespace sentry::details {

EventText shapeEventText(const std::string& text) {
    EventText result;
    const size_t headEnd = text.find(']');
    if (headEnd != std::string::npos) {
        // The last ": " before the bracket lies behind any time stamp. In "[Error: main(50)]
        // full", separator 6 and headEnd 16 give the 8 characters "main(50)".
        const size_t separator = text.rfind(": ", headEnd);
        if (separator != std::string::npos && headEnd > separator + 2)
            result.culprit = text.substr(separator + 2, headEnd - separator - 2);
    }
    result.message = text.empty() ? result.culprit : text;
    if (headEnd != std::string::npos) {
        const std::string rest = headEnd + 2 <= text.size() ? text.substr(headEnd + 2) : std::string();
        if (!rest.empty()) result.message = result.culprit + " " + rest;
    }
    return result;
}

}  // namespace sentry::details
