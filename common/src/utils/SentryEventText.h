#pragma once
// How an event's culprit and message are made from a record's text. Record texts start with a
// head such as "[Error: main(50)] " or "[Error: 2024-01-02 10:00:00: main(50)] "; the culprit
// is the call site in the head, file(line), and the message is the culprit followed by what
// came after the head, so the service groups events by call site and not by time stamp.

#include <string>

namespace sentry::details {

struct EventText {
    std::string culprit;  // empty when the text has no head of that form
    std::string message;
};

// `text` must already be filtered: culprit and message are both cut from it.
EventText shapeEventText(const std::string& text);

}  // namespace sentry::details
