#pragma once
// Stand-in for NSLog: one line to the system log (syslog) and the same line on standard error.

namespace kelmor::platform::frameworks {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kelmor::platform::frameworks
