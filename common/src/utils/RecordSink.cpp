/*
 * Holds the process's current record sink and the in-memory sink that stands in when no other is
 * installed. One lock guards which sink is current, and the keeping sink has its own lock for its
 * records. Callers fetch a shared reference and use it after the slot's lock is released.
 */
#include "common/src/utils/RecordSink.h"

namespace sentry {

namespace {

// Made on first use and never destroyed, so records made by static destructors at exit still
// find a sink.
struct SinkSlot {
    std::mutex mutex;
    // Declared before `current`, which is initialised from it.
    std::shared_ptr<KeepingSink> keeping = std::make_shared<KeepingSink>();
    std::shared_ptr<RecordSink> current = keeping;
};

SinkSlot& slot() {
    static SinkSlot* const instance = new SinkSlot;
    return *instance;
}

}  // namespace

void KeepingSink::captureError(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the event starts afresh; `crumbs_` is left alone, so breadcrumbs carry over from one
    // event to the next.
    event_.resetAsNewEvent();
    event_.message = text;
    ++events_;
}

void KeepingSink::addBreadCrumb(details::SentryBreadCrumb&& crumb) {
    std::lock_guard<std::mutex> lock(mutex_);
    crumbs_.push_back(std::move(crumb));
    if (crumbs_.size() > details::SentryMessage::maxBreadCrumbs) crumbs_.pop_front();
}

std::string KeepingSink::filter(const std::string& text) { return text; }

details::SentryMessage KeepingSink::event() const {
    std::lock_guard<std::mutex> lock(mutex_);
    details::SentryMessage copy = event_;
    // The breadcrumbs join the event only in this copy, so repeated calls don't pile them up in
    // `event_`.
    for (const details::SentryBreadCrumb& crumb : crumbs_) copy.addBreadCrumb(details::SentryBreadCrumb(crumb));
    return copy;
}

std::size_t KeepingSink::eventCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::shared_ptr<RecordSink> recordSink() {
    SinkSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.current;
}

std::shared_ptr<RecordSink> installRecordSink(std::shared_ptr<RecordSink> sink) {
    SinkSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The old sink moves out to the caller, so its destructor cannot run under this lock.
    std::shared_ptr<RecordSink> previous = std::move(s.current);
    s.current = sink ? std::move(sink) : s.keeping;
    return previous;
}

std::shared_ptr<KeepingSink> keepingSink() {
    SinkSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.keeping;
}

}  // namespace sentry
