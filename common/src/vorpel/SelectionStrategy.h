// How a client picks one release of a component from the product manifest's list.
//
// The strategy comes from the launcher's preferences; any value other than StableVersions and
// Snapshots behaves as ControlledExperiment.
#pragma once

#include <cstdint>

namespace vorpel {

enum class SelectionStrategy : std::uint32_t {
    StableVersions = 0,        // the first release that is fully rolled out
    Snapshots = 1,             // the first release, whatever its roll-out
    ControlledExperiment = 2,  // the first release whose roll-out includes the client
};

}  // namespace vorpel
