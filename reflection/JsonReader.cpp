/*
 * Fills registered objects from a parsed JSON value by walking the type description and the value
 * together. deserialize starts a visitor, FromJson, whose overload for the object's kind checks
 * the JSON type and then recurses into members, elements or entries with a child context naming
 * the place. Failures become errors in the context and the walk goes on with the next sibling, so
 * one pass can report several. Arrays and maps gather errors in a staging context and push them up
 * at the end. Targets are changed in place, without rollback.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <json/value.h>

#include "reflection/Json.h"
#include "reflection/Visit.h"

namespace reflection::json {

namespace {

enum class NumberResult { Ok, NotNumber, OutOfRange };

// 2^63 and 2^64 are exact doubles; a real is in range when it lies below them after truncation.
constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

// A number as a signed 64-bit integer, reals truncated toward zero; jsoncpp's own conversions
// throw on values out of range, so the range is checked here first.
NumberResult readSigned(const Json::Value& value, std::int64_t& out) {
    // out is written on Ok alone. Booleans, strings and null take the default branch.
    switch (value.type()) {
        case Json::intValue:
            out = value.asInt64();
            return NumberResult::Ok;
        case Json::uintValue: {
            const std::uint64_t unsignedValue = value.asUInt64();
            // 9223372036854775807 still fits; 9223372036854775808 is refused, since the cast below
            // would turn it negative.
            if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return NumberResult::OutOfRange;
            }
            out = static_cast<std::int64_t>(unsignedValue);
            return NumberResult::Ok;
        }
        case Json::realValue: {
            const double real = value.asDouble();
            // -2^63 itself fits; "-2^63 - 1" would round back to -2^63 in double arithmetic.
            if (!(real >= -twoToThe63 && real < twoToThe63)) {  // also refuses NaN
                return NumberResult::OutOfRange;
            }
            // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
            out = static_cast<std::int64_t>(real);
            return NumberResult::Ok;
        }
        default:
            return NumberResult::NotNumber;
    }
}

// A number as an unsigned 64-bit integer; anything below zero, integral or real, is out of range.
NumberResult readUnsigned(const Json::Value& value, std::uint64_t& out) {
    switch (value.type()) {
        case Json::intValue: {
            const std::int64_t signedValue = value.asInt64();
            if (signedValue < 0) {
                return NumberResult::OutOfRange;
            }
            out = static_cast<std::uint64_t>(signedValue);
            return NumberResult::Ok;
        }
        case Json::uintValue:
            out = value.asUInt64();
            return NumberResult::Ok;
        case Json::realValue: {
            const double real = value.asDouble();
            // Tested before truncation, so -0.5 is refused although it would truncate to 0. The
            // upper bound is exclusive because 2^64 is one past the largest value.
            if (!(real >= 0.0 && real < twoToThe64)) {
                return NumberResult::OutOfRange;
            }
            out = static_cast<std::uint64_t>(real);
            return NumberResult::Ok;
        }
        default:
            return NumberResult::NotNumber;
    }
}

// One location piece; built by appending, which also keeps GCC's -Wrestrict quiet at -O3.
std::string piece(std::string_view open, std::string_view name, std::string_view close = {}) {
    std::string text;
    text.reserve(open.size() + name.size() + close.size());
    text.append(open).append(name).append(close);
    return text;
}

// The view points into the key held by the JSON value and is valid while that member exists. Its
// length comes from the end pointer, so a key with an embedded NUL stays whole.
std::string_view memberName(const Json::Value::iterator& it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    return begin ? std::string_view(begin, static_cast<std::size_t>(end - begin)) : std::string_view();
}

// How many members were read into each field of one object; only "two or more" matters.
class ValueCounts {
public:
    // Up to 48 fields use the inline array and need no allocation; from 49 on the vector takes
    // over. An empty overflow_ marks the inline case for add() and several(), whose index must be
    // below fieldCount.
    explicit ValueCounts(std::size_t fieldCount) {
        if (fieldCount > inlineCapacity) {
            overflow_.assign(fieldCount, 0);
        }
    }
    void add(std::size_t index) {
        std::uint8_t& count = overflow_.empty() ? inline_[index] : overflow_[index];
        // Stopping at 2 keeps the 8-bit count from wrapping: 256 hits would otherwise come back to
        // 0 and look like none.
        if (count < 2) {
            ++count;
        }
    }
    bool several(std::size_t index) const { return (overflow_.empty() ? inline_[index] : overflow_[index]) >= 2; }

private:
    static constexpr std::size_t inlineCapacity = 48;
    std::uint8_t inline_[inlineCapacity] = {};
    std::vector<std::uint8_t> overflow_;
};

// One step of the walk: a JSON value and the context that locates it, both borrowed, so they must
// outlive the visit.
struct FromJson {
    Json::Value& value;
    ParseContext& context;

    void operator()(const StructAccessor& accessor) const {
        const StructInfo& info = accessor.info();
        // Preprocessors run ahead of the type checks, so the checks judge the value as they left
        // it. Those of the object's own description run; the superclass chain's are not called
        // here.
        for (const auto& preprocess : info.preprocessors) {
            preprocess(value);
        }
        // A structure with a string form is read whole from one string, and the member walk is
        // skipped.
        if (value.isString() && accessor.hasFromString()) {
            accessor.fromString(value.asString());
            return;
        }
        if (!value.isObject()) {
            context.storeError(ParseContext::EXPECTED_OBJECT);
            return;
        }

        // Fields of the whole superclass chain share one numbering: own fields first.
        std::size_t fieldCount = 0;
        // With 3 own fields and 2 in the superclass, the own ones take 0 to 2, the superclass ones
        // 3 and 4, and fieldCount is 5.
        for (const StructInfo* level = &info; level; level = level->superclass) {
            fieldCount += level->fields.size();
        }
        ValueCounts counts(fieldCount);

        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string_view name = memberName(it);
            // An empty name is reported at "." and the remaining members are still read; the map
            // overload, by contrast, takes it as a key.
            if (name.empty()) {
                ParseContext child([] { return std::string("."); }, context);
                child.storeError(ParseContext::EXPECTED_STRING_KEY);
                continue;
            }
            ParseContext child([name] { return piece(".", name); }, context);

            const FieldInfo* field = nullptr;
            std::size_t flatIndex = 0;
            std::size_t levelStart = 0;
            // Nearest level first: an own field hides a superclass field of the same name.
            // levelStart counts the fields of the levels already passed, so entry 1 of the
            // superclass in the example above gets 3 + 1 = 4.
            for (const StructInfo* level = &info; level && !field; level = level->superclass) {
                if (const StructInfo::FieldEntry* entry = level->findEntry(name)) {
                    field = &level->fields[entry->index];
                    flatIndex = levelStart + entry->index;
                }
                levelStart += level->fields.size();
            }
            if (!field) {
                child.storeError(ParseContext::UNKNOWN_KEY);
                continue;
            }
            // Offsets count from the start of the whole object, for superclass fields too: no base
            // adjustment is added here.
            pattern::visit(FromJson{*it, child}, static_cast<unsigned char*>(accessor.data()) + field->offset,
                           *field->type);
            // The child shares its collection with its siblings, so a member is counted only while
            // that whole collection is empty.
            if (!child.hasErrors()) {
                counts.add(flatIndex);
            }
        }

        // Second pass over the same numbering. Names within one JSON object are distinct, so a
        // count of two means different names led to the same field. flatIndex must advance for
        // each field, reported or not, to stay in step.
        std::size_t flatIndex = 0;
        for (const StructInfo* level = &info; level; level = level->superclass) {
            for (const FieldInfo& field : level->fields) {
                if (counts.several(flatIndex++)) {
                    ParseContext child([&field] { return piece(".", field.name); }, context);
                    child.storeError(ParseContext::MULTIPLE_VALUES);
                }
            }
        }
    }

    void operator()(const VectorAccessor& accessor) const {
        if (!value.isArray()) {
            context.storeError(ParseContext::EXPECTED_ARRAY);
            return;
        }
        // The null location function adds no text, so an element's error reads as the parent's
        // location plus "[3]". The fresh set means that error checks inside the elements start
        // without those found before this array.
        ParseStagingContext staging(nullptr, context);
        const std::size_t length = value.size();
        // With equal lengths the elements stay as they are and are read over in place, so a
        // structure element keeps members the document leaves out. Resizing must come before the
        // loop, as accessor[index] needs an index in range.
        if (length != accessor.size()) {
            accessor.resize(length);
        }
        const TypeInfo& elementType = accessor.getElementTypeInfo();
        std::size_t index = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++index) {
            ParseContext child([index] { return piece("[", std::to_string(index), "]"); }, staging);
            pattern::visit(FromJson{*it, child}, accessor[index], elementType);
        }
        if (staging.hasErrors()) {
            staging.pushToParent();
        }
    }

    void operator()(std::vector<bool>& vector) const {
        if (!value.isArray()) {
            context.storeError(ParseContext::EXPECTED_ARRAY);
            return;
        }
        ParseStagingContext staging(nullptr, context);
        vector.resize(value.size());
        std::size_t index = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++index) {
            ParseContext child([index] { return piece("[", std::to_string(index), "]"); }, staging);
            // std::vector<bool> packs its elements, so there is no bool to refer to and a local
            // copy stands in. If reading fails, the copy still holds the old value and is written
            // back unchanged.
            bool element = vector[index];
            FromJson{*it, child}(element);
            vector[index] = element;
        }
        if (staging.hasErrors()) {
            staging.pushToParent();
        }
    }

    void operator()(const MapAccessor& accessor) const {
        if (!value.isObject()) {
            context.storeError(ParseContext::EXPECTED_OBJECT);
            return;
        }
        ParseStagingContext staging(nullptr, context);
        const TypeInfo& valueType = accessor.getElementTypeInfo();
        // Entries the document does not name stay in the map; nothing is erased here.
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string_view name = memberName(it);
            ParseContext child([name] { return piece("[", name, "]"); }, staging);
            const std::string key(name);
            accessor.emplace(key);  // an existing key keeps its value and is read over in place
            pattern::visit(FromJson{*it, child}, accessor[key], valueType);
        }
        if (staging.hasErrors()) {
            staging.pushToParent();
        }
    }

    void operator()(const OptionalAccessor& accessor) const {
        if (value.isNull()) {
            accessor = std::nullopt;
            return;
        }
        // emplace() would replace a held value, so it is kept for an empty optional; a held
        // structure thus keeps members the document does not name. The context is passed on as it
        // is, because an optional adds no piece to the location.
        if (!accessor) {
            accessor.emplace();
        }
        pattern::visit(FromJson{value, context}, *accessor, accessor.getHeldTypeInfo());
    }

    void operator()(const EnumAccessor& accessor) const {
        // Names are the one accepted form: a number is refused even if an enumerator has that
        // value.
        if (!value.isString()) {
            context.storeError(ParseContext::EXPECTED_ENUM_VALUE);
            return;
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        if (!accessor.info().fromString(accessor.data(), std::string_view(begin, static_cast<std::size_t>(end - begin)))) {
            context.storeError(ParseContext::INVALID_ENUM_VALUE);
        }
    }

    template <class T>
    void operator()(T& target) const {
        if constexpr (std::is_same_v<T, bool>) {
            // No conversion takes place: the number 1 and the string "true" are both errors.
            if (value.isBool()) {
                target = value.asBool();
            } else {
                context.storeError(ParseContext::EXPECTED_BOOL_VALUE);
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (value.isString()) {
                const char* begin = nullptr;
                const char* end = nullptr;
                value.getString(&begin, &end);
                target.assign(begin, end);
            } else {
                context.storeError(ParseContext::EXPECTED_STRING_VALUE);
            }
        } else if constexpr (std::is_floating_point_v<T>) {
            readReal(target);
        } else if constexpr (std::is_signed_v<T> || std::is_same_v<T, char>) {
            // char is read as a signed 8-bit number whatever the platform's char signedness.
            using Limits = std::numeric_limits<std::conditional_t<std::is_same_v<T, char>, signed char, T>>;
            std::int64_t number = 0;
            switch (readSigned(value, number)) {
                case NumberResult::NotNumber:
                    context.storeError(ParseContext::EXPECTED_INT_VALUE);
                    return;
                case NumberResult::OutOfRange:
                    context.storeError(ParseContext::VALUE_OUT_OF_RANGE);
                    return;
                case NumberResult::Ok:
                    break;
            }
            // Second check, for the target's own width: 200 passes readSigned but not an 8-bit
            // target, whose maximum is 127. The target keeps its value on each error path.
            if (number < static_cast<std::int64_t>(Limits::min()) || number > static_cast<std::int64_t>(Limits::max())) {
                context.storeError(ParseContext::VALUE_OUT_OF_RANGE);
                return;
            }
            target = static_cast<T>(number);
        } else {
            std::uint64_t number = 0;
            switch (readUnsigned(value, number)) {
                case NumberResult::NotNumber:
                    context.storeError(ParseContext::EXPECTED_UINT_VALUE);
                    return;
                case NumberResult::OutOfRange:
                    context.storeError(ParseContext::VALUE_OUT_OF_RANGE);
                    return;
                case NumberResult::Ok:
                    break;
            }
            // For an 8-bit target 255.9 arrives as 255 and fits, while 256 is refused.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                context.storeError(ParseContext::VALUE_OUT_OF_RANGE);
                return;
            }
            target = static_cast<T>(number);
        }
    }

    template <class T>
    void readReal(T& target) const {
        // Integers are accepted as well: 3 reads as 3.0.
        if (!value.isNumeric() || value.isBool()) {
            context.storeError(std::is_same_v<T, float> ? ParseContext::EXPECTED_FLOAT_VALUE
                                                        : ParseContext::EXPECTED_DOUBLE_VALUE);
            return;
        }
        const double real = value.asDouble();
        // A double beyond float's range has no float value; converting it would be undefined.
        if (std::is_same_v<T, float> && std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) {
            // 1e39 ends here for a float, whose maximum is about 3.4e38; a double target skips the
            // check.
            context.storeError(ParseContext::VALUE_OUT_OF_RANGE);
            return;
        }
        target = static_cast<T>(real);
    }

    // A type without a registered description: nothing is read, nothing is stored.
    void fallback() const {}
};

}  // namespace

// A caught exception is reported at the given context's location, since the inner levels are gone
// by then; what was read before it stays in the object.
void deserialize(const TypeInfo& type, void* object, Json::Value& value, ParseContext& context) {
    try {
        pattern::visit(FromJson{value, context}, object, type);
    } catch (const Json::Exception& error) {
        // The reader checks types and ranges before converting; this keeps any remaining library
        // refusal an error of the document rather than an exception out of the reader.
        context.storeError(error.what());
    }
}

}  // namespace reflection::json
