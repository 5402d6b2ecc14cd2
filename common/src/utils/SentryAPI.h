#pragma once
// The process's error client. It is made during static initialisation from the store address
// settings of the build (KELMOR_SENTRY_PROTOCOL, _PUBLIC_KEY, _HOST, _PROJECT; all empty by
// default, which leaves it disabled) and installed as the record sink, so every breadcrumb and
// event the builders make from then on reaches it. Breadcrumbs kept before it existed are
// taken over. It lives until the exit handlers destroy it, after the log is made and before
// the log is destroyed.

#include "common/src/utils/SentryClient.h"

namespace sentry {
extern SentryClient sentryClient;
}  // namespace sentry
