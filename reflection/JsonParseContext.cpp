/*
 * Stores located errors for a JSON reading and builds their locations lazily. Child contexts link
 * upward to their parents, which must outlive them, and share one error set unless given their
 * own; a staging level hands its set on when asked to.
 */
#include "reflection/JsonParseContext.h"

namespace reflection::json {

const std::string ParseContext::UNKNOWN_KEY = "Unknown key";
const std::string ParseContext::MULTIPLE_VALUES = "Field has multiple values";
const std::string ParseContext::EXPECTED_STRING_KEY = "Invalid component entry key, expected string";
const std::string ParseContext::EXPECTED_UINT_VALUE = "Expected non-negative integer";
const std::string ParseContext::EXPECTED_INT_VALUE = "Expected integer";
const std::string ParseContext::EXPECTED_FLOAT_VALUE = "Expected floating-point number";
const std::string ParseContext::EXPECTED_DOUBLE_VALUE = "Expected double-precision floating-point number";
const std::string ParseContext::EXPECTED_STRING_VALUE = "Expected string value";
const std::string ParseContext::EXPECTED_BOOL_VALUE = "Expected boolean value";
const std::string ParseContext::EXPECTED_ENUM_VALUE = "Expected enum name";
const std::string ParseContext::VALUE_OUT_OF_RANGE = "Value out of range";
const std::string ParseContext::EXPECTED_OBJECT = "Expected object";
const std::string ParseContext::EXPECTED_ARRAY = "Expected array";
const std::string ParseContext::CANT_CREATE_COMPONENT = "Can't create component of this type";
const std::string ParseContext::CANT_UPDATE_COMPONENT = "Can't update component of this type";
const std::string ParseContext::INVALID_ENUM_VALUE = "Invalid enum value";

// fn is called before it is moved into locationFn. Members are initialised in declaration order,
// so location must stay declared ahead of locationFn.
ParseContext::ParseContext(LocationFn fn, ErrorSet* collection)
    : resolved(true), location(fn ? fn() : std::string()), locationFn(std::move(fn)), parent(nullptr),
      errors(collection) {}

ParseContext::ParseContext(LocationFn fn, ParseContext& parentContext)
    : resolved(false), locationFn(std::move(fn)), parent(&parentContext), errors(parentContext.errors) {}

ParseContext::ParseContext(LocationFn fn, ParseContext& parentContext, ErrorSet* collection)
    : resolved(false), locationFn(std::move(fn)), parent(&parentContext), errors(collection) {}

void ParseContext::storeError(const std::string& message) { errors->emplace(getFullLocation(), message); }

// Resolves the parents first: root "a.json", member ".items" and element "[2]" give
// "a.json.items[2]". Each level passed caches its result. Location functions run late, so what
// they captured must still be alive then.
const std::string& ParseContext::getFullLocation() {
    if (!resolved) {
        location = parent ? parent->getFullLocation() : std::string();
        if (locationFn) {
            location += locationFn();
        }
        resolved = true;
    }
    return location;
}

// Goes to the set the parent writes to, which may itself be a staged one; without a parent nothing
// happens.
void ParseContext::insertAllToParent(const ErrorSet& collection) {
    if (parent) {
        parent->errors->insert(collection.begin(), collection.end());
    }
}

// The base is built before ownErrors_, so its constructor may keep the address but must not touch
// the set.
ParseRootContext::ParseRootContext(LocationFn fn) : ParseContext(std::move(fn), &ownErrors_) {}

ParseRootContext::ParseRootContext(std::string text)
    : ParseContext([text = std::move(text)] { return text; }, &ownErrors_) {}

ParseStagingContext::ParseStagingContext(LocationFn fn, ParseContext& parentContext)
    : ParseContext(std::move(fn), parentContext, &ownErrors_) {}

void ParseStagingContext::pushToParent() { insertAllToParent(ownErrors_); }

}  // namespace reflection::json
