#include "common/src/utils/SentryAPI.h"

#include <utility>

namespace sentry {

SentryClient sentryClient(KELMOR_SENTRY_PROTOCOL, KELMOR_SENTRY_PUBLIC_KEY, KELMOR_SENTRY_HOST,
                          KELMOR_SENTRY_PROJECT);

namespace {

// Made after the client and so destroyed before it: records stop reaching the client before
// it goes away.
struct SinkInstallation {
    SinkInstallation() {
        details::SentryMessage kept = keepingSink()->event();
        const auto found = kept.breadcrumbs.get().find("values");
        if (found != kept.breadcrumbs.get().end())
            for (details::SentryBreadCrumb& crumb : found->second) sentryClient.addBreadCrumb(std::move(crumb));
        // The client is a static object: the sink shares no ownership of it.
        installRecordSink(std::shared_ptr<RecordSink>(std::shared_ptr<RecordSink>(), &sentryClient));
    }
    ~SinkInstallation() {
        if (recordSink().get() == &sentryClient) installRecordSink(nullptr);
    }
};

const SinkInstallation sinkInstallation;

}  // namespace

}  // namespace sentry
