/*
 * Reads and writes an enumeration object through its run-time description instead of its static
 * type. A visitor picks the integer type that matches the underlying type's description and hands
 * the object over as that type; names go through the 64-bit value or straight to the description.
 */
#include "reflection/Accessors.h"

#include <type_traits>

#include "reflection/Visit.h"

namespace reflection {

namespace {

// Enumerations are stored as one of the integer types; anything else reads as 0.
using EnumStorageVisitor = pattern::EnumeratedTypeVisitor<signed char, unsigned char, short, unsigned short, int,
                                                          unsigned int, long, unsigned long, long long,
                                                          unsigned long long>;

// A signed char holding -1 reads as 0xFFFFFFFFFFFFFFFF, an unsigned char holding 255 as 255.
struct EnumReader {
    template <class T>
    std::uint64_t operator()(const T& stored) const {
        // Converting through the signed 64-bit type sign-extends the signed storage types.
        if constexpr (std::is_signed_v<T>) {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(stored));
        } else {
            return static_cast<std::uint64_t>(stored);
        }
    }
    std::uint64_t fallback() const { return 0; }
};

// Narrowing keeps the low bits: 300 stored into an unsigned char becomes 44.
struct EnumWriter {
    unsigned long long value;
    template <class T>
    void operator()(T& stored) const {
        stored = static_cast<T>(value);
    }
    void fallback() const {}
};

}  // namespace

// Keeps references to the description and its underlying type, so both must outlive the accessor.
EnumAccessor::EnumAccessor(void* object, const EnumTypeInfo& info)
    : object_(object), info_(info), underlying_(info.underlyingTypeInfo()) {}

std::uint64_t EnumAccessor::read() const { return EnumStorageVisitor::visit(EnumReader{}, object_, underlying_); }

void EnumAccessor::write(unsigned long long value) const {
    EnumStorageVisitor::visit(EnumWriter{value}, object_, underlying_);
}

std::string EnumAccessor::toString() const { return std::string(info_.toString(read())); }

bool EnumAccessor::fromString(const std::string& text) const { return info_.fromString(object_, text); }

}  // namespace reflection
