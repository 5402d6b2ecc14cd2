// The launcher's preference files as the update decision reads them. The first byte chooses the
// file's form (odd: "launcher_profiles.json", even: "launcher_settings.json"), the rest is its
// text. Whatever the text, reading it must not throw or crash, must give the same answer twice,
// and may only leave a strategy the selection knows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "application/utils/UpdatePreferences.h"
#include "fuzz/FuzzCheck.h"

namespace {

struct Reading {
    bool read = false;
    vorpel::SelectionStrategy strategy = vorpel::SelectionStrategy::StableVersions;
    unsigned int clientId = 0;
    std::string channel = "release";
};

Reading readOnce(const std::string& text, bool isProfiles) {
    Reading reading;
    UpdateNotes notes;
    reading.read = applyPreferenceText(text, isProfiles, reading.strategy, reading.clientId, reading.channel, notes);
    return reading;
}

bool knownStrategy(vorpel::SelectionStrategy strategy) {
    return strategy == vorpel::SelectionStrategy::StableVersions || strategy == vorpel::SelectionStrategy::Snapshots ||
           strategy == vorpel::SelectionStrategy::ControlledExperiment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool isProfiles = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Reading first = readOnce(text, isProfiles);
    const Reading second = readOnce(text, isProfiles);
    KELMOR_FUZZ_CHECK(first.read == second.read);
    KELMOR_FUZZ_CHECK(first.strategy == second.strategy);
    KELMOR_FUZZ_CHECK(first.clientId == second.clientId);
    KELMOR_FUZZ_CHECK(first.channel == second.channel);
    KELMOR_FUZZ_CHECK(knownStrategy(first.strategy));
    return 0;
}
