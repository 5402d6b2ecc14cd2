// The decision for one component, from plain manifest values: which release becomes the entry,
// whether it must be installed, and the messages in the order they are written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "application/utils/UpdateDecision.h"

namespace {

using vorpel::SelectionStrategy;
using Product = std::map<std::string, std::vector<vorpel::Release>>;

// Feeds hand-made release lists to decideComponentUpdate and checks the three things it returns:
// the update flag, the chosen entry and the notes. The table test holds strategy and client
// identity fixed and varies the product, the behaviour and the installed version; the tests after
// it check the entry's fields and how strategy and identity steer the selection. Releases come
// from one helper that derives address and digest from the version, so an entry can be traced back
// to its release. Notes are flattened to marked strings, which lets a whole list be compared in
// order.
vorpel::Release release(const std::string& version, int progress = 100, unsigned group = 0) {
    vorpel::Release r;
    r.version.name = version;
    r.manifest.url = "http://backend/" + version + ".json";
    r.manifest.sha1 = std::string(40, version.empty() ? '0' : version[0]);
    r.availability.progress = progress;
    r.availability.group = group;
    return r;
}

// "I:", "W:" or "E:" before each text: severity and message in one comparable string.
std::vector<std::string> describe(const UpdateNotes& notes) {
    // Turns the notes into strings that a table row can spell out, keeping their order. Anything
    // that is neither Info nor Warning is marked "E:".
    std::vector<std::string> out;
    for (const auto& note : notes) {
        const char* mark = note.recordSeverity == sentry::Severity::Info      ? "I:"
                           : note.recordSeverity == sentry::Severity::Warning ? "W:"
                                                                              : "E:";
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. A note with another record kind fails the test, but
        // its text is still collected.
        EXPECT_EQ(note.record, UpdateNote::Record::Breadcrumb) << note.text;
        out.push_back(mark + note.text);
    }
    return out;
}

// One row: the inputs of the decision, then the expected flag, entry and notes. The unnamed
// namespace matters here, since another test source defines its own struct named Case.
struct Case {
    const char* name;
    Product product;
    UpdateBehaviour behaviour;
    // The installed version exactly as it was read, including a line end if there is one.
    std::string current;
    bool update;
    const char* chosen;  // null: no entry
    std::vector<std::string> notes;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The numbers are those the table test passes: StableVersions prints as 0, and the client identity
// is 0. Rows without the component lack this note, because the warning about the missing component
// comes before any selection.
const std::string kDeciding = "I:Deciding on update with strategy 0 and clientID 0";

class DecisionTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecisionTable, GivesTheFlagTheEntryAndTheMessages) {
    const Case& c = GetParam();
    const ComponentDecision d = decideComponentUpdate(c.product, SelectionStrategy::StableVersions, c.behaviour, 0,
                                                      "comp", c.current, InstalledFrom::VersionFile);
    EXPECT_EQ(d.update, c.update);
    ASSERT_EQ(d.entry.has_value(), c.chosen != nullptr);
    if (c.chosen) {
        EXPECT_EQ(d.entry->version, c.chosen);
    }
    EXPECT_EQ(describe(d.notes), c.notes);
}

// An update needs an entry: without the component, or with an empty release list, even Force gives
// false. With an entry, Normal follows the comparison, Force gives true for an equal version, and
// Skip gives false for a different one while still returning the entry. Versions are compared as
// exact text, so "2.0\n" differs from "2.0" and "V2" from "v2". The value 7 lies above the named
// behaviours and is treated as Force.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecisionTable,
    ::testing::Values(
        Case{
            "NoComponentNormal",
            {{"other", {release("2.0")}}},
            UpdateBehaviour::Normal,
            "1.0",
            false,
            nullptr,
            {"W:Remote manifest has no comp component.", "E:We cannot update comp because the manifest is not known."}},
        Case{
            "NoComponentForced",
            {},
            UpdateBehaviour::Force,
            "1.0",
            false,
            nullptr,
            {"W:Remote manifest has no comp component.", "E:We cannot update comp because the manifest is not known."}},
        Case{"EmptyReleaseListForced",
             {{"comp", {}}},
             UpdateBehaviour::Force,
             "1.0",
             false,
             nullptr,
             {kDeciding, "W:There is no comp release to change to.",
              "E:We cannot update comp because the manifest is not known."}},
        Case{"DiffersNormal",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Normal,
             "1.0",
             true,
             "2.0",
             {kDeciding, "I:We should change comp from 1.0 to 2.0", "I:comp update is needed."}},
        Case{"SameNormal",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Normal,
             "2.0",
             false,
             "2.0",
             {kDeciding, "I:Version of comp is current, no action is necessary.", "I:Bootstrap is current"}},
        Case{"SameForced",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Force,
             "2.0",
             true,
             "2.0",
             {kDeciding, "I:Version of comp is current, no action is necessary.", "I:comp update forced"}},
        Case{"DiffersSkipped",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Skip,
             "1.0",
             false,
             "2.0",
             {kDeciding, "I:We should change comp from 1.0 to 2.0",
              "I:comp update ignored because of command line options or previous update failure."}},
        Case{"AboveForceCountsAsForce",
             {{"comp", {release("2.0")}}},
             static_cast<UpdateBehaviour>(7),
             "2.0",
             true,
             "2.0",
             {kDeciding, "I:Version of comp is current, no action is necessary.", "I:comp update forced"}},
        Case{"LineEndInVersionFileDiffers",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Normal,
             "2.0\n",
             true,
             "2.0",
             {kDeciding, "I:We should change comp from 2.0\n to 2.0", "I:comp update is needed."}},
        Case{"EmptyVersionFileDiffers",
             {{"comp", {release("2.0")}}},
             UpdateBehaviour::Normal,
             "",
             true,
             "2.0",
             {kDeciding, "I:We should change comp from  to 2.0", "I:comp update is needed."}},
        Case{"CaseOfVersionMatters",
             {{"comp", {release("v2")}}},
             UpdateBehaviour::Normal,
             "V2",
             true,
             "v2",
             {kDeciding, "I:We should change comp from V2 to v2", "I:comp update is needed."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateDecision, EntryCarriesTheChosenReleasesManifestAddressAndDigest) {
    const Product product{{"comp", {release("3.1")}}};
    const auto d = decideComponentUpdate(product, SelectionStrategy::StableVersions, UpdateBehaviour::Normal, 0, "comp",
                                         "unknown", InstalledFrom::VersionFile);
    ASSERT_TRUE(d.entry);
    EXPECT_EQ(d.entry->url, "http://backend/3.1.json");
    EXPECT_EQ(d.entry->sha1, std::string(40, '3'));
}

// The strategy and the client identity reach the selection: a half rolled-out release first,
// a complete one behind it.
TEST(UpdateDecision, StrategyAndClientIdentityChooseTheRelease) {
    const Product product{{"comp", {release("half", 50, 0), release("full", 100, 0)}}};
    struct Pick {
        SelectionStrategy strategy;
        unsigned clientId;
        const char* chosen;
        const char* deciding;
    };
    const Pick picks[] = {
        {SelectionStrategy::StableVersions, 10, "full", "Deciding on update with strategy 0 and clientID 10"},
        {SelectionStrategy::Snapshots, 99, "half", "Deciding on update with strategy 1 and clientID 99"},
        {SelectionStrategy::ControlledExperiment, 10, "half", "Deciding on update with strategy 2 and clientID 10"},
        {SelectionStrategy::ControlledExperiment, 60, "full", "Deciding on update with strategy 2 and clientID 60"},
        {SelectionStrategy::ControlledExperiment, 4294967295u, "full",
         "Deciding on update with strategy 2 and clientID 4294967295"},
    };
    for (const Pick& pick : picks) {
        const auto d = decideComponentUpdate(product, pick.strategy, UpdateBehaviour::Normal, pick.clientId, "comp",
                                             "x", InstalledFrom::VersionFile);
        ASSERT_TRUE(d.entry);
        EXPECT_EQ(d.entry->version, pick.chosen) << pick.deciding;
        ASSERT_FALSE(d.notes.empty());
        EXPECT_EQ(d.notes.front().text, pick.deciding);
    }
}

// A name the version file cannot give back whole would read back as another version on every
// later run, and the component would be installed again and again.
TEST(UpdateDecision, AReleaseWhoseNameAVersionFileCannotHoldIsRefusedWhateverTheBehaviour) {
    const std::string longest(128, 'n');
    const std::string tooLong(200, 'n');
    const std::string refusal =
        "The comp release is refused: its version name is 200 bytes long, and a version file gives back at most 128.";
    for (UpdateBehaviour behaviour : {UpdateBehaviour::Normal, UpdateBehaviour::Force}) {
        // The selection picks the first complete release; the next one is not taken in its place.
        const Product product{{"comp", {release(tooLong), release("2.0")}}};
        const auto d = decideComponentUpdate(product, SelectionStrategy::StableVersions, behaviour, 0, "comp", "1.0",
                                             InstalledFrom::VersionFile);
        EXPECT_FALSE(d.entry);
        EXPECT_FALSE(d.update);
        ASSERT_EQ(d.notes.size(), 3u);
        EXPECT_EQ(d.notes[0].text, kDeciding.substr(2));
        EXPECT_EQ(d.notes[1].record, UpdateNote::Record::Event);
        EXPECT_EQ(d.notes[1].recordSeverity, sentry::Severity::Error);
        EXPECT_EQ(d.notes[1].logSeverity, logging::Severity::Error);
        EXPECT_EQ(d.notes[1].text, refusal);
        EXPECT_EQ(d.notes[2].text, "We cannot update comp because the manifest is not known.");
    }

    const struct {
        std::string name;
        InstalledFrom from;
    } accepted[] = {{longest, InstalledFrom::VersionFile}, {tooLong, InstalledFrom::BuildNumber}};
    for (const auto& a : accepted) {
        const Product product{{"comp", {release(a.name)}}};
        const auto d = decideComponentUpdate(product, SelectionStrategy::StableVersions, UpdateBehaviour::Normal, 0,
                                             "comp", "1.0", a.from);
        ASSERT_TRUE(d.entry) << a.name.size();
        EXPECT_EQ(d.entry->version, a.name);
        EXPECT_TRUE(d.update);
    }
}

}  // namespace
