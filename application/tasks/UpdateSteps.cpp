/*
 * Maps each update step to its window text and announces step changes through the two callbacks.
 */
#include "application/tasks/UpdateSteps.h"

#include "application/tasks/UpdateProgress.h"

const char* update_steps::statusText(update_step step) {
    switch (step) {
        case update_step::none:
            return "";
        case update_step::manifest:
            return "Downloading manifest...";
        case update_step::inspection:
            return "Inspecting current version and preparing for update...";
        case update_step::download:
            return "Downloading update files...";
        case update_step::operations:
            return "Updating...";
        case update_step::clean_up:
            return "Cleaning up...";
    }
    return "";
}

void update_steps::enter(update_step step) {
    // Set before the callbacks run, so one that asks for current() sees the new step.
    current_ = step;
    status_(statusText(step));
    // Sent after the text, so the new status is shown before the percentage is withdrawn.
    if (step == update_step::inspection || step == update_step::clean_up) progress_(indeterminate_progress);
}
