#include "application/utils/RelaunchMark.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string_view>

namespace {

bool isCanonicalCount(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return text.size() == 1 || text.front() != '0';
}

}  // namespace

RelaunchMark RelaunchMark::fromText(const char* value) {
    RelaunchMark mark;
    if (value == nullptr) return mark;
    const std::string_view text(value);
    if (!isCanonicalCount(text)) {
        mark.malformed_ = true;
        mark.handOffs_ = kBound;
        return mark;
    }
    // Every count from the bound on means the same, so a long number need not be converted.
    mark.handOffs_ = text.size() > 1 ? kBound : std::min<unsigned>(static_cast<unsigned>(text.front() - '0'), kBound);
    return mark;
}

RelaunchMark RelaunchMark::fromEnvironment() { return fromText(std::getenv(kVariable)); }

std::string RelaunchMark::updaterText() const {
    assert(mayHandOff() && "an instance past the bound never hands off");
    return handOffs_ == 0 ? std::string() : std::to_string(handOffs_);
}

std::string RelaunchMark::nextText() const {
    assert(mayHandOff() && "an instance past the bound never relaunches");
    return std::to_string(handOffs_ + 1);
}
