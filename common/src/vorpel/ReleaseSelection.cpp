/*
 * Adapts manifest releases to the shared roll-out rules: the lambda reads group and progress from
 * a release's availability, and the rules do the choosing.
 */
#include "common/src/vorpel/ReleaseSelection.h"

#include "common/src/vorpel/RolloutRules.h"

namespace vorpel {

const Release* selectSuitableRelease(const std::vector<Release>& releases, SelectionStrategy strategy,
                                     unsigned int clientId) {
    return rollout::select(releases, strategy, clientId, [](const Release& release) {
        return rollout::State{release.availability.group, release.availability.progress};
    });
}

}  // namespace vorpel
