#pragma once
// The named steps of a component update and the one place where the update changes step:
// `enter` shows the step's status text through the status callback and, for the steps that have
// no percentage, reports -1.0 through the progress callback. The texts are for the window only;
// the log and the breadcrumb trail carry the driver's own records. A status callback sees the
// steps in order:
//   manifest    "Downloading manifest..."
//   inspection  "Inspecting current version and preparing for update..."   (progress -1.0)
//   download    "Downloading update files..."
//   operations  "Updating..."
//   clean_up    "Cleaning up..."                                            (progress -1.0)

#include <functional>
#include <string>

enum class update_step { none, manifest, inspection, download, operations, clean_up };

class update_steps {
public:
    // Both callables must be callable (never empty) and outlive this object.
    update_steps(std::function<void(const std::string&)> status, const std::function<void(double)>& progress)
        : status_(std::move(status)), progress_(progress) {}

    void enter(update_step step);
    update_step current() const { return current_; }

    static const char* statusText(update_step step);

private:
    std::function<void(const std::string&)> status_;
    const std::function<void(double)>& progress_;
    update_step current_ = update_step::none;
};
