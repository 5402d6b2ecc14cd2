#pragma once
// Where finished breadcrumbs and events go. The builders hand every record to the process's
// current sink; the error client installs itself as that sink when it exists. Until then (and
// after it uninstalls) a keeping sink holds the records in memory and posts nothing.
//
// Any thread may record at any time; a sink must do its own locking. A builder holds a shared
// reference to the sink for the duration of one call, so an installed sink stays alive while a
// record is being handed to it.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "common/src/utils/SentryDocuments.h"

namespace sentry {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Makes and sends (or keeps) an event from the text.
    virtual void captureError(const std::string& text) = 0;
    // Filters the breadcrumb's message and appends it to the current event.
    virtual void addBreadCrumb(details::SentryBreadCrumb&& crumb) = 0;
    // The text with blacklisted strings replaced.
    virtual std::string filter(const std::string& text) = 0;
};

// The sink in use when no other is installed: keeps breadcrumbs (the newest 300) and the
// last event's text; filters nothing.
class KeepingSink : public RecordSink {
public:
    void captureError(const std::string& text) override;
    void addBreadCrumb(details::SentryBreadCrumb&& crumb) override;
    std::string filter(const std::string& text) override;

    // Copies, for inspection.
    details::SentryMessage event() const;
    std::size_t eventCount() const;

private:
    mutable std::mutex mutex_;
    // Kept apart from the event so that dropping the oldest costs nothing per record.
    std::deque<details::SentryBreadCrumb> crumbs_;
    details::SentryMessage event_;
    std::size_t events_ = 0;
};

// The sink records go to now (never null).
std::shared_ptr<RecordSink> recordSink();
// Installs `sink` as the destination of every later record; null reinstalls the keeping sink.
// Returns the sink that was installed before.
std::shared_ptr<RecordSink> installRecordSink(std::shared_ptr<RecordSink> sink);
// The process's keeping sink (also while another sink is installed).
std::shared_ptr<KeepingSink> keepingSink();

}  // namespace sentry
