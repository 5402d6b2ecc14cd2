# The error client and the store protocol (sentry_client).
#
# The store address is a build setting. Any part left empty (the default) disables the
# process's client: it keeps breadcrumbs but never makes a request.
set(KELMOR_SENTRY_PROTOCOL "" CACHE STRING "Protocol of the error-reporting store address (https)")
set(KELMOR_SENTRY_PUBLIC_KEY "" CACHE STRING "Public key of the project at the error-reporting service")
set(KELMOR_SENTRY_HOST "" CACHE STRING "Host name of the error-reporting service")
set(KELMOR_SENTRY_PROJECT "" CACHE STRING "Project number at the error-reporting service")

add_library(sentry_client STATIC
  SentryAPI.cpp
  SentryBackoff.cpp
  SentryBlacklist.cpp
  SentryClient.cpp
  SentryConfiguration.cpp
  SentryEventText.cpp
  SentryHandler.cpp
  SentryProtocol.cpp
)
target_link_libraries(sentry_client PUBLIC net sentry_events logging reflection deps::jsoncpp)
set_source_files_properties(SentryAPI.cpp PROPERTIES COMPILE_DEFINITIONS
  "KELMOR_SENTRY_PROTOCOL=\"${KELMOR_SENTRY_PROTOCOL}\";KELMOR_SENTRY_PUBLIC_KEY=\"${KELMOR_SENTRY_PUBLIC_KEY}\";KELMOR_SENTRY_HOST=\"${KELMOR_SENTRY_HOST}\";KELMOR_SENTRY_PROJECT=\"${KELMOR_SENTRY_PROJECT}\"")
