#include "application/tasks/WindowProgress.h"

void prepareWindow(Window& window, const std::string& title) {
    window.show();
    window.setProgress(0.0);
    window.setTitle(title);
    window.setStatus("");
}

std::function<void(double)> progressToWindow(Window& window) {
    return [&window](double percent) {
        if (percent < 0) {
            window.setIndeterminate(true);
            return;
        }
        window.setIndeterminate(false);
        window.setProgress(percent);
    };
}

std::function<void(const std::string&)> statusToWindow(Window& window) {
    return [&window](const std::string& status) { window.setStatus(status); };
}
