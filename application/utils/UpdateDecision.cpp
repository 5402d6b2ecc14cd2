/*
 * Decides for one component whether it is updated, in two steps: a helper looks up the component's
 * releases, selects one and turns it into an entry, then the public function weighs that entry
 * against the behaviour to set the flag. Both steps append to the notes vector inside the returned
 * decision, so notes about the choice come before the note about the outcome. No state is kept
 * between calls.
 */
#include "application/utils/UpdateDecision.h"

#include "application/utils/VersionFile.h"
#include "common/src/vorpel/ReleaseSelection.h"

namespace {

using sentry::Severity;

// Picks the release and says whether it differs from the installed one; no entry when the
// manifest has no release for the component.
std::optional<UpdateEntry> chooseRelease(const std::map<std::string, std::vector<vorpel::Release>>& product,
                                         vorpel::SelectionStrategy strategy, unsigned int clientId,
                                         const std::string& component, const std::string& currentVersion,
                                         InstalledFrom installedFrom, UpdateNotes& notes) {
    const auto found = product.find(component);
    if (found == product.end()) {
        notes.push_back(
            UpdateNote::breadcrumb(Severity::Warning, "Remote manifest has no " + component + " component."));
        return std::nullopt;
    }
    notes.push_back(UpdateNote::breadcrumb(Severity::Info, "Deciding on update with strategy " +
                                                               std::to_string(static_cast<int>(strategy)) +
                                                               " and clientID " + std::to_string(clientId)));
    const vorpel::Release* release = vorpel::selectSuitableRelease(found->second, strategy, clientId);
    // Without a release there is nothing to install, so the empty result makes the caller take its
    // first branch, even under Force.
    if (!release) {
        notes.push_back(
            UpdateNote::breadcrumb(Severity::Warning, "There is no " + component + " release to change to."));
        return std::nullopt;
    }
    // The limit itself still passes: a 128-byte name is accepted and a 129-byte one refused.
    // size() counts bytes, not characters, so 65 two-byte UTF-8 characters (130 bytes) are too
    // long. The check has to precede the return of an entry, because Force would install whatever
    // entry it gets.
    if (installedFrom == InstalledFrom::VersionFile && release->version.name.size() > kVersionFileLimit) {
        notes.push_back(UpdateNote::event(Severity::Error, logging::Severity::Error,
                                          "The " + component + " release is refused: its version name is " +
                                              std::to_string(release->version.name.size()) +
                                              " bytes long, and a version file gives back at most " +
                                              std::to_string(kVersionFileLimit) + "."));
        return std::nullopt;
    }
    UpdateEntry entry{release->version.name, release->manifest.url, release->manifest.sha1};
    // This comparison only picks the note; the caller compares again to set the flag. Under Skip
    // the notes can therefore say that the component should change and then that its update is
    // ignored.
    if (entry.version != currentVersion) {
        notes.push_back(UpdateNote::breadcrumb(
            Severity::Info, "We should change " + component + " from " + currentVersion + " to " + entry.version));
    } else {
        notes.push_back(
            UpdateNote::breadcrumb(Severity::Info, "Version of " + component + " is current, no action is necessary."));
    }
    return entry;
}

}  // namespace

ComponentDecision decideComponentUpdate(const std::map<std::string, std::vector<vorpel::Release>>& product,
                                        vorpel::SelectionStrategy strategy, UpdateBehaviour behaviour,
                                        unsigned int clientId, const std::string& component,
                                        const std::string& currentVersion, InstalledFrom installedFrom) {
    ComponentDecision decision;
    decision.entry =
        chooseRelease(product, strategy, clientId, component, currentVersion, installedFrom, decision.notes);
    UpdateNotes& notes = decision.notes;
    // Tested first because a later branch dereferences the entry.
    if (!decision.entry) {
        notes.push_back(UpdateNote::breadcrumb(
            Severity::Error, "We cannot update " + component + " because the manifest is not known."));
        decision.update = false;
    } else if (static_cast<std::uint32_t>(behaviour) >= static_cast<std::uint32_t>(UpdateBehaviour::Force)) {
        // The numeric comparison also brings any behaviour value above Force here. Versions are
        // not compared on this path, so an identical release is installed again.
        notes.push_back(UpdateNote::breadcrumb(Severity::Info, component + " update forced"));
        decision.update = true;
    } else if (behaviour == UpdateBehaviour::Skip) {
        notes.push_back(UpdateNote::breadcrumb(
            Severity::Info, component + " update ignored because of command line options or previous update failure."));
        decision.update = false;
    } else if (decision.entry->version != currentVersion) {
        // Any difference counts, not just a newer version: with "2.0" installed and "1.9"
        // selected, the component changes to "1.9".
        notes.push_back(UpdateNote::breadcrumb(Severity::Info, component + " update is needed."));
        decision.update = true;
    } else {
        // One text for every component, so the records of all components read alike.
        notes.push_back(UpdateNote::breadcrumb(Severity::Info, "Bootstrap is current"));
        decision.update = false;
    }
    return decision;
}
