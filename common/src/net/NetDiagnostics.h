#pragma once
// The queue's log lines, breadcrumbs and events, each written as one statement at its call
// site so that the record and the log line carry the same text and source line:
//   NET_LOG_INFO << "text";              Info log line
//   NET_CRUMB_INFO << "text";            Info breadcrumb (network) with the same Info log line
//   NET_CRUMB_ERROR << "text";           Error breadcrumb (network) with the same Error log line
//   NET_EVENT_ERROR << "text";           Error event
//   NET_EVENT_WITH_LOG_ERROR << "text";  Error event with the same Error log line

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"

#define NET_LOG_INFO KELMOR_LOG(Info)
#define NET_CRUMB_INFO SENTRY_BREADCRUMB(Info, network) << KELMOR_LOG(Info)
#define NET_CRUMB_ERROR SENTRY_BREADCRUMB(Error, network) << KELMOR_LOG(Error)
#define NET_EVENT_ERROR SENTRY_EVENT(Error)
#define NET_EVENT_WITH_LOG_ERROR SENTRY_EVENT(Error) << KELMOR_LOG(Error)
