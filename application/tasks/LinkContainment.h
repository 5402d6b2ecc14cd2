#pragma once
// The release model checks links against the release alone; the disk can still differ (a folder
// replaced by a link since the inspection, a case-insensitive volume, entries the release does
// not know). So after the operations every link the plan made is followed on the disk itself.
//
// `escapingLinks` gives the links (as T/S) made by the plan's Mklink steps that, resolved through
// every link on the way, lead outside the canonical form of `target`, or cannot be resolved at
// all (a loop). A link to the folder itself or to a missing entry inside it is not escaping.

#include <vector>

#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

std::vector<kelmor::filesystem::path> escapingLinks(const kelmor::filesystem::base_filesystem& fs,
                                                    const kelmor::filesystem::path& target,
                                                    const std::vector<vorpel::update_operation>& operations);

// Whether `inner` is `outer` or lies below it (both canonical).
bool isWithin(const kelmor::filesystem::path& inner, const kelmor::filesystem::path& outer);
