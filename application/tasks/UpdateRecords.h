#pragma once
// The updater's log lines, breadcrumbs and events, each made by one statement at its call site
// so that the record and the log line carry the same text and source line:
//   UPDATE_LOG_INFO << "text";      Info log line only
//   UPDATE_CRUMB_INFO << "text";    Info breadcrumb (update) with the same Info log line
//   UPDATE_CRUMB_ERROR << "text";   Error breadcrumb (update) with the same Error log line
//   UPDATE_EVENT_ERROR << "text";   Error event with the same Error log line
// A path streamed into a breadcrumb is shortened to its root and leaf; stream toUnixyPath() where
// the whole path belongs in the text.

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"

#define UPDATE_LOG_INFO KELMOR_LOG(Info)
#define UPDATE_CRUMB_INFO SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info)
#define UPDATE_CRUMB_ERROR SENTRY_BREADCRUMB(Error, update) << KELMOR_LOG(Error)
#define UPDATE_EVENT_ERROR SENTRY_EVENT(Error) << KELMOR_LOG(Error)
