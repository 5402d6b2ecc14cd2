#pragma once
// Whether one component changes, decided from the product manifest alone.
//
// A pure function: it touches no file, network, log or record sink; its messages come back as
// notes (UpdateNote.h), in the order the driver writes them. The chosen release becomes the
// entry whenever the manifest has one, whatever the behaviour; the flag follows this table:
//
//     entry    behaviour  version differs  update  note
//     absent   any        -                false   Error "We cannot update <c> because the manifest is not known."
//     present  Force      any              true    Info "<c> update forced"
//     present  Skip       any              false   Info "<c> update ignored because of ..."
//     present  Normal     yes              true    Info "<c> update is needed."
//     present  Normal     no               false   Info "Bootstrap is current" (for every component)
//
// The version comparison is exact, byte for byte (no trimming).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/Settings.h"
#include "application/utils/LauncherConfiguration.h"
#include "application/utils/UpdateNote.h"
#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/SelectionStrategy.h"

struct ComponentDecision {
    std::optional<UpdateEntry> entry;
    bool update = false;
    UpdateNotes notes;
};

ComponentDecision decideComponentUpdate(const std::map<std::string, std::vector<vorpel::Release>>& product,
                                        vorpel::SelectionStrategy strategy, UpdateBehaviour behaviour,
                                        unsigned int clientId, const std::string& component,
                                        const std::string& currentVersion);
