#pragma once
// What the update decision takes from the launcher's preference files, read from their text.
//
// A pure step: no file, no log; its messages come back as notes (UpdateNote.h).
//
// "launcher_profiles.json" (isProfiles true): "clientToken" gives the client identity as the
// XOR of its hexadecimal digit pairs, and "settings"."channel" the channel.
// "launcher_settings.json": "deviceId" (a non-negative integer, low 32 bits kept) gives the
// identity, "channel" at the top level the channel. In both, a client identity makes the
// default strategy ControlledExperiment (else StableVersions), and "updateStrategy"
// "stable_versions" / "snapshots" overrides it.
//
//     {"clientToken": "0a0b", "settings": {"channel": "beta"}}
//     gives clientId 0x0a ^ 0x0b = 1, strategy ControlledExperiment, channel "beta", true.
#include <string>

#include "application/utils/UpdateNote.h"
#include "common/src/vorpel/SelectionStrategy.h"

// True when `text` parsed strictly and held a channel string at its place. Values found before
// a failure or a missing channel are kept in the outputs; the others are left as they were.
bool applyPreferenceText(const std::string& text, bool isProfiles, vorpel::SelectionStrategy& strategy,
                         unsigned int& clientId, std::string& channel, UpdateNotes& notes);

// The XOR of the values of the token's character pairs, read as the C library reads "%2hx";
// a pair it cannot read counts as 0 and a last odd character is ignored, so the same token
// always gives the same identity.
unsigned int clientIdFromToken(const std::string& token);
