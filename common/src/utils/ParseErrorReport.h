#pragma once
// Reports the errors that reading a JSON document collected: unknown keys as Warning
// breadcrumbs, the first `count` other errors as Error breadcrumbs and the rest as Error log
// lines only, each as what + ": " + location + ": " + message; then one "Failed json parsing"
// event when anything but unknown keys was found. True when the document had no real error.

#include <string>

#include "reflection/JsonParseContext.h"

namespace sentry {
bool reportParseErrors(reflection::json::ParseRootContext& context, const std::string& what, unsigned count);
}
