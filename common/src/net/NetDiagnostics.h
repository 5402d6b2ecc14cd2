#pragma once
// The queue's log lines, breadcrumbs and events, each written as one statement at its call
// site: `NET_LOG_INFO << "text";`, `NET_CRUMB_INFO << "text";` (breadcrumb of category network
// with the same text as an attached log line), `NET_EVENT_ERROR << "text";`.

#include <ostream>
#include <sstream>

namespace kelmor::net::detail {
// Placeholder sink until the log system is linked in: swallows everything streamed into it.
struct DiscardingStream {
    template <typename T>
    DiscardingStream& operator<<(const T&) {
        return *this;
    }
};
}  // namespace kelmor::net::detail

#define NET_LOG_INFO ::kelmor::net::detail::DiscardingStream {}
#define NET_CRUMB_INFO ::kelmor::net::detail::DiscardingStream {}
#define NET_CRUMB_ERROR ::kelmor::net::detail::DiscardingStream {}
#define NET_EVENT_ERROR ::kelmor::net::detail::DiscardingStream {}
#define NET_EVENT_WITH_LOG_ERROR ::kelmor::net::detail::DiscardingStream {}
