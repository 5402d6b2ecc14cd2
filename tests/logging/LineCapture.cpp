/*
 * Records the process log's lines in a mutex-guarded store that the handler co-owns, so a handler
 * outliving its fixture stays valid.
 */
#include "LineCapture.h"

#include "logging/Log.h"

void LineCapture::SetUp() {
    logging::setLogHandler([store = store_](std::string_view line) {
        std::lock_guard lock(store->mutex);
        store->lines.emplace_back(line);
    });
    std::lock_guard lock(store_->mutex);
    store_->lines.clear();  // lines another test left kept in memory
}

std::vector<std::string> LineCapture::lines() const {
    std::lock_guard lock(store_->mutex);
    // Returns a copy made under the lock.
    return store_->lines;
}
