#pragma once
// Stand-in for AppKit's modal alert. There is no window system: `runModal` writes the message
// text and the informative text together to standard error, flushes, and answers at once with
// the first button's response. It never waits for input.
#include <string>
#include <vector>

namespace kelmor::platform::frameworks {

enum AlertStyle : unsigned long {
    AlertStyleWarning = 0,
    AlertStyleInformational = 1,
    AlertStyleCritical = 2,
};

constexpr long AlertFirstButtonReturn = 1000;

class Alert {
public:
    void addButtonWithTitle(std::string title) { buttons_.push_back(std::move(title)); }
    void setMessageText(std::string text) { messageText_ = std::move(text); }
    void setInformativeText(std::string text) { informativeText_ = std::move(text); }
    void setAlertStyle(AlertStyle style) { style_ = style; }

    const std::string& messageText() const { return messageText_; }
    const std::string& informativeText() const { return informativeText_; }
    const std::vector<std::string>& buttons() const { return buttons_; }
    AlertStyle alertStyle() const { return style_; }

    long runModal();

private:
    std::vector<std::string> buttons_;
    std::string messageText_;
    std::string informativeText_;
    AlertStyle style_ = AlertStyleWarning;
};

} // namespace kelmor::platform::frameworks
