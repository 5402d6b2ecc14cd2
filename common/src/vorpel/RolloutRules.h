// The roll-out rules behind release selection, on plain (group, progress) values so that they
// hold for any list of releases.
//
// Progress is a signed percentage in the manifest but is compared as an unsigned number, so a
// negative progress counts as beyond 100 (everyone). A client is in a roll-out when
// (group XOR clientId) mod 100 lies below the progress; progress 0 therefore excludes everyone.
// Selection never fails on a non-empty list: without a qualifying release it falls back to the
// last one.
#pragma once

#include <cstdint>
#include <vector>

#include "common/src/vorpel/SelectionStrategy.h"

namespace vorpel::rollout {

struct State {
    std::uint32_t group = 0;
    std::int32_t progress = 0;
};

inline bool isComplete(std::int32_t progress) { return static_cast<std::uint32_t>(progress) > 99; }

inline bool includesClient(const State& state, std::uint32_t clientId) {
    const auto progress = static_cast<std::uint32_t>(state.progress);
    return progress != 0 && (state.group ^ clientId) % 100 < progress;
}

// `stateOf(release)` gives the roll-out State of one element. Null only for an empty list.
template <class Release, class StateOf>
const Release* select(const std::vector<Release>& releases, SelectionStrategy strategy,
                      std::uint32_t clientId, StateOf stateOf) {
    if (releases.empty()) return nullptr;
    if (strategy == SelectionStrategy::Snapshots) return &releases.front();
    for (const Release& release : releases) {
        const State state = stateOf(release);
        const bool taken = strategy == SelectionStrategy::StableVersions ? isComplete(state.progress)
                                                                          : includesClient(state, clientId);
        if (taken) return &release;
    }
    return &releases.back();
}

}  // namespace vorpel::rollout
