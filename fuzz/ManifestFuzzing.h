#pragma once
// Shared by the manifest fuzz targets.
#include <string>
#include <string_view>

#include <json/writer.h>

#include "logging/Log.h"

namespace kelmor_fuzz {

// The readers log every error, and the process log keeps lines in memory until a handler is
// installed; over millions of inputs that would exhaust memory, so the lines are dropped.
inline void dropLogLines() {
    logging::setLogHandler([](std::string_view) {});
}

// JSON text of a value that reads back as the same value: bytes that are not UTF-8 are written
// as they are (the default writer would replace them).
inline std::string textOf(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace kelmor_fuzz
