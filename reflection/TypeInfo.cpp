/*
 * Fills a type's description in place, so references taken while it was still empty stay good.
 */
#include "reflection/TypeInfo.h"

#include <utility>

namespace reflection::detail {

void _registerTypeInfo(TypeInfo& target, TypeInfo::ConstructFn construct, TypeInfo::DestroyFn destroy,
                       TypeInfo::CopyAssignFn copyAssign, TypeInfo::MoveAssignFn moveAssign, unsigned size,
                       unsigned alignment, const TypeInfoVariant& variant) {
    // The parameters are by-value copies, so the swap drops the target's former pointers and
    // leaves the caller's untouched.
    std::swap(target.construct, construct);
    std::swap(target.destroy, destroy);
    std::swap(target.copyAssign, copyAssign);
    std::swap(target.moveAssign, moveAssign);
    target.variant = variant;
    target.size = size;
    target.alignment = alignment;
}

}  // namespace reflection::detail
