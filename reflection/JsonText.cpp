/*
 * Parses JSON text into a value tree and passes that tree to deserialize, recording parse failures
 * in the caller's context instead of throwing them.
 */
#include <exception>
#include <memory>
#include <string>

#include <json/reader.h>

#include "reflection/Json.h"

namespace reflection::json {

Json::Value valueFromString(std::string_view text, ParseContext& context) {
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        // Without this, {"a":1,"a":2} would parse quietly and keep only one value.
        builder["rejectDupKeys"] = true;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            context.storeError(errors);
        }
    } catch (const std::exception& error) {
        // The nesting limit, and any other refusal the library raises, is a parse failure too.
        context.storeError(error.what());
    }
    return root;
}

void fromString(ReflectedStruct& object, const TypeInfo& type, std::string_view text, ParseContext& context) {
    Json::Value value = valueFromString(text, context);
    // Runs even after a failed parse, so the outcome must be read from the context.
    deserialize(type, &object, value, context);
}

}  // namespace reflection::json
