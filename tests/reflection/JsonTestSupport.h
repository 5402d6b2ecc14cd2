#pragma once
// Reading helpers for the JSON tests: parse under a root context named "Doc", read into a
// registered object, and hand back every (location, message) pair.

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <json/value.h>

#include "reflection/Json.h"

namespace reflection_test {

using Errors = std::set<std::pair<std::string, std::string>>;

template <class T>
Errors readInto(T& object, std::string_view text) {
    reflection::json::ParseRootContext context("Doc");
    reflection::json::fromString(object, text, context);
    return context.getErrors();
}

inline Json::Value parseOrDie(std::string_view text) {
    reflection::json::ParseRootContext context("test");
    Json::Value value = reflection::json::valueFromString(text, context);
    if (context.hasErrors()) {
        throw std::runtime_error("bad test JSON: " + std::string(text));
    }
    return value;
}

}  // namespace reflection_test
