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
//
// A component whose installed version is read from its version file can only be confirmed up to
// the file's reading limit (kVersionFileLimit, VersionFile.h). The release chosen for it is
// refused when its version name is longer: an Error event names the component, the name's length
// and the limit, and the decision goes on as when the component has no release (no entry, no
// update; no other release is chosen in its place). Installed once, such a release would read
// back as a different version on every run and be installed again and again. The bootstrap,
// compared with its build number, has no such limit.
//
//     launcher-core offering a 200-byte name, installed "1.0", Normal:
//     no entry, no update; Error event "... 200 bytes long ... 128 ...", then the table's first row.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/Settings.h"
#include "application/utils/LauncherConfiguration.h"
#include "application/utils/UpdateNote.h"
#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/SelectionStrategy.h"

// Where the installed version that the release is compared with comes from.
enum class InstalledFrom {
    BuildNumber,  // the running program's build number: any name can be confirmed
    VersionFile,  // the component's version file: names up to kVersionFileLimit bytes
};

struct ComponentDecision {
    std::optional<UpdateEntry> entry;
    bool update = false;
    UpdateNotes notes;
};

ComponentDecision decideComponentUpdate(const std::map<std::string, std::vector<vorpel::Release>>& product,
                                        vorpel::SelectionStrategy strategy, UpdateBehaviour behaviour,
                                        unsigned int clientId, const std::string& component,
                                        const std::string& currentVersion, InstalledFrom installedFrom);
