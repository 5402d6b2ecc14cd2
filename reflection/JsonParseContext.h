#pragma once
// Where reading a JSON document has got to, and the errors found on the way.
//
// Every level of the walk (document, struct member, array element, map entry) is one context on
// the stack; a context's full location is its parent's followed by its own piece, worked out only
// when an error is stored at or below it, at most once. Errors are (full location, message) pairs
// in an ordered set, so the same pair stored twice is held once. A staging context keeps its
// errors apart until `pushToParent()`.
//
//     reflection::json::ParseRootContext context("ProductManifest.json");
//     Json::Value value = reflection::json::valueFromString(text, context);
//     reflection::json::deserialize(manifest, value, context);
//     for (const auto& [location, message] : context.getErrors()) { ... }

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace reflection::json {

class ParseContext {
public:
    using Error = std::pair<std::string, std::string>;
    using ErrorSet = std::set<Error>;
    using LocationFn = std::function<std::string()>;

    // A resolved, root-like level writing to a collection owned elsewhere.
    ParseContext(LocationFn locationFn, ErrorSet* errors);
    // A child level writing to its parent's collection.
    ParseContext(LocationFn locationFn, ParseContext& parent);
    // A child level writing to the given collection.
    ParseContext(LocationFn locationFn, ParseContext& parent, ErrorSet* errors);

    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    void storeError(const std::string& message);
    const std::string& getFullLocation();
    // True when the collection this level writes to holds any error.
    bool hasErrors() const { return !errors->empty(); }
    const ErrorSet& getErrors() const { return *errors; }
    void insertAllToParent(const ErrorSet& collection);

    static const std::string UNKNOWN_KEY;
    static const std::string MULTIPLE_VALUES;
    static const std::string EXPECTED_STRING_KEY;
    static const std::string EXPECTED_UINT_VALUE;
    static const std::string EXPECTED_INT_VALUE;
    static const std::string EXPECTED_FLOAT_VALUE;
    static const std::string EXPECTED_DOUBLE_VALUE;
    static const std::string EXPECTED_STRING_VALUE;
    static const std::string EXPECTED_BOOL_VALUE;
    static const std::string EXPECTED_ENUM_VALUE;
    static const std::string VALUE_OUT_OF_RANGE;
    static const std::string EXPECTED_OBJECT;
    static const std::string EXPECTED_ARRAY;
    static const std::string CANT_CREATE_COMPONENT;
    static const std::string CANT_UPDATE_COMPONENT;
    static const std::string INVALID_ENUM_VALUE;

protected:
    bool resolved;
    std::string location;
    LocationFn locationFn;
    ParseContext* parent;
    ErrorSet* errors;
};

// The top of one reading: owns the collection; its location is the given text.
class ParseRootContext : public ParseContext {
public:
    explicit ParseRootContext(LocationFn locationFn);
    explicit ParseRootContext(std::string location);

private:
    ErrorSet ownErrors_;
};

// A level whose errors stay private until pushToParent().
class ParseStagingContext : public ParseContext {
public:
    ParseStagingContext(LocationFn locationFn, ParseContext& parent);
    void pushToParent();

private:
    ErrorSet ownErrors_;
};

}  // namespace reflection::json
