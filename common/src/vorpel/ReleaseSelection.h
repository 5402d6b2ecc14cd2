// Which release of a component a client takes.
//
// A pure function: `selectSuitableRelease` returns a pointer into the given list (valid
// as long as the list is), null only for an empty list: StableVersions takes the first fully
// rolled-out release, Snapshots the first release, any other strategy the first release whose
// roll-out includes `clientId`; without one, the last release of the list.
#pragma once

#include <vector>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/SelectionStrategy.h"

namespace vorpel {

const Release* selectSuitableRelease(const std::vector<Release>& releases, SelectionStrategy strategy,
                                     unsigned int clientId);

}  // namespace vorpel
