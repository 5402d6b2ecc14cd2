// Applying a plan: in order, stopping at the first failed step, and checking on the disk that no
// link the plan made leads outside the folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "application/tasks/LinkContainment.h"
#include "application/tasks/OperationRunner.h"
#include "filesystem/posix_filesystem.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

using kelmor::filesystem::path;
using vorpel::UpdateOperationType;

// "<prefix><i>", built without the literal + temporary form that GCC 12 misreads (-Wrestrict).
std::string numbered(const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); }

path P(const fs::path& p) { return path::fromUnixyPath(p.string()); }
// Keeps the text relative, as the destinations in a plan are; the runner joins them to the target
// folder. It also serves for the content of a link.
path R(const std::string& relative) { return path::fromUnixyPath(relative); }

// For Mklink the source is the link's own path and the destination is what the link holds, so the
// pair ("link", "dir/f0") makes target/link point to dir/f0. A Mkdir leaves the source empty.
vorpel::update_operation step(UpdateOperationType type, path source, path destination, bool executable = false) {
    return vorpel::update_operation{type, std::move(source), std::move(destination), executable, 4096};
}

// The parameter is the runner's thread count. The expectations do not depend on it, so one thread
// and four must give the same order, progress and failures.
class Operations : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        fs::create_directories(target());
        fs::create_directories(staged());
        for (int i = 0; i < 12; ++i) writeFile(staged() / (numbered("c", i)), numbered("content ", i) + "\n");
    }
    fs::path target() const { return folder.path() / "target"; }
    fs::path staged() const { return folder.path() / "staged"; }

    // Twelve copies into a new folder, the one at `failing` from a staged file that is missing.
    std::vector<vorpel::update_operation> plan(int failing) const {
        // The folder comes first because the copies go into it, which makes 14 steps in all: one
        // mkdir, twelve copies, one link. A failing index of -1 matches no copy, so the whole plan
        // can succeed.
        std::vector<vorpel::update_operation> ops{step(UpdateOperationType::Mkdir, {}, R("dir"))};
        for (int i = 0; i < 12; ++i) {
            const std::string name = i == failing ? "absent" : numbered("c", i);
            ops.push_back(step(UpdateOperationType::CopyFile, P(staged() / name), R(numbered("dir/f", i)), i % 2 == 0));
        }
        ops.push_back(step(UpdateOperationType::Mklink, R("link"), R("dir/f0")));
        return ops;
    }

    // The callback appends to progress without a lock, so it relies on the runner reporting from
    // one thread at a time.
    bool run(const std::vector<vorpel::update_operation>& ops, std::vector<double>& progress) {
        operation_runner runner(fs, P(target()), release, [&](double p) { progress.push_back(p); }, GetParam());
        return runner.run(ops);
    }

    kelmor_test::TempFolder folder;
    // This member shares its name with the namespace alias. A name before :: is looked up among
    // namespaces and types, so fs::exists still means the standard library, while a bare fs is
    // this object.
    kelmor::filesystem::posix_filesystem fs;
    vorpel::release release;
};

TEST_P(Operations, AllSucceedInOrderWithTheirLogLinesAndProgress) {
    RecordCapture records;
    std::vector<double> progress;
    ASSERT_TRUE(run(plan(-1), progress));
    ASSERT_EQ(progress.size(), 14u);
    // The value counts the steps before this one: the first report is 85, the eighth is 85 + 15 *
    // 7 / 14 = 92.5, and the last is about 98.9, not 100.
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_DOUBLE_EQ(progress[i], 85.0 + 15.0 * i / 14.0);
    EXPECT_EQ(readFile(target() / "dir" / "f7"), "content 7\n");
    EXPECT_EQ(fs::read_symlink(target() / "link"), "dir/f0");
    std::vector<std::string> order;
    // Cutting each line at the bracket drops its head, so that the rest can be compared exactly.
    for (const std::string& line : records.lines())
        if (line.find("] CopyFile(") != std::string::npos) order.push_back(line.substr(line.find("] CopyFile(")));
    ASSERT_EQ(order.size(), 12u);
    // The lines must stand in plan order even with four threads. Copies with an even index are the
    // executable ones, and their lines say so.
    for (int i = 0; i < 12; ++i) {
        std::string expected = "] CopyFile(";
        expected += (staged() / (numbered("c", i))).string();
        expected += ", ";
        expected += (target() / "dir" / (numbered("f", i))).string();
        expected += i % 2 == 0 ? ", executable)" : ")";
        EXPECT_EQ(order[static_cast<std::size_t>(i)], expected);
    }
}

TEST_P(Operations, AFailureInTheMiddleKeepsTheEarlierStepsAndNoLaterOne) {
    RecordCapture records;
    std::vector<double> progress;
    EXPECT_FALSE(run(plan(5), progress));
    // The failing copy is the seventh step, so a report is made for a step that has succeeded, not
    // for one about to start.
    EXPECT_EQ(progress.size(), 6u);  // the folder and five files
    // Nothing is rolled back: f0 to f4 stay, and f5 and all after it are absent.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(fs::exists(target() / "dir" / (numbered("f", i))), i < 5) << i;
    EXPECT_FALSE(fs::is_symlink(target() / "link"));
    EXPECT_TRUE(temporaryLeftovers(target()).empty());
    // Taken from the library, so the test does not depend on how the platform words the error.
    const std::string message = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_EQ(records.crumbsWith("error update: ").size(), 1u);
    EXPECT_EQ(records.crumbsWith("] Update failed for: dir/f5, Error: " + message).size(), 1u);
    EXPECT_EQ(records.linesWith("/f6").size(), 0u);  // a later step is not even announced
}

TEST_P(Operations, OnlyAStepThatTakesEffectOrFailsShowsWhatTheDecoderSaid) {
    // The xz tool has to be installed, and the single quotes hold as long as the temporary
    // folder's path contains none itself.
    const std::string command = "xz --format=lzma -c '" + (staged() / "c0").string() + "' > '" +
                                (staged() / "good").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string stream = readFile(staged() / "good");
    // Five bytes short, the stream decodes properly at first and fails near its end, so d1 fails
    // later than the garbage would.
    writeFile(staged() / "cut", stream.substr(0, stream.size() - 5));
    writeFile(staged() / "garbage", "plain text, not LZMA");  // "Unsupported data - ..."
    std::vector<vorpel::update_operation> ops{step(UpdateOperationType::Decompress, P(staged() / "good"), R("d0")),
                                              step(UpdateOperationType::Decompress, P(staged() / "cut"), R("d1"))};
    // With four threads, later steps may already be decoded when d1 fails. What the decoder says
    // about them has to be held back and dropped, and eight of them make such a leak likely to
    // show.
    for (int i = 2; i < 10; ++i)
        ops.push_back(step(UpdateOperationType::Decompress, P(staged() / "garbage"), R(numbered("d", i))));

    RecordCapture records;
    std::vector<double> progress;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(run(ops, progress));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(records.crumbsWith("] Update failed for: d1, Error: ").size(), 1u);
    EXPECT_NE(said, "");  // the failing step's own complaint
    EXPECT_EQ(said.find("Unsupported data"), std::string::npos) << said;  // none of a step that never ran
    // The step before the failure has taken effect and stays.
    EXPECT_EQ(readFile(target() / "d0"), "content 0\n");
    EXPECT_FALSE(fs::exists(target() / "d2"));
}

INSTANTIATE_TEST_SUITE_P(Threads, Operations, ::testing::Values(1, 4),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

TEST(LinkContainment, LinksAreFollowedOnTheDiskItself) {
    kelmor_test::TempFolder folder;
    // The target is a subfolder, so that "../outside" names a real place next to it that is still
    // within the temporary folder.
    const fs::path t = folder.path() / "target";
    fs::create_directories(t / "sub");
    fs::create_directories(folder.path() / "outside");
    writeFile(t / "sub" / "file", "inside\n");
    // A folder of the release replaced on the disk by a link that leads out.
    fs::create_directory_symlink(folder.path() / "outside", t / "swapped");
    // A link's content is resolved from the folder that holds the link: "../sub/file" in sub stays
    // inside, while "../../outside" in sub leaves the target. A link to itself never resolves, and
    // it counts as escaping.
    struct Case {
        const char* link;
        const char* content;
        bool escapes;
    } cases[] = {
        {"sub/ok", "file", false},
        {"sub/up", "../sub/file", false},
        {"self", ".", false},
        {"dangling", "sub/not-yet", false},
        {"sub/out", "../../outside", true},
        {"rooted", "/etc", true},
        {"through", "swapped/x", true},       // the folder it goes through is a link out
        {"dangling-out", "../outside/later", true},  // nothing there yet, but outside
        {"chain", "rooted", true},
        {"loop", "loop", true},
    };
    std::vector<vorpel::update_operation> ops;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Creating a link does not check what it points to, so the dangling and looping ones can
        // be made too.
        fs::create_symlink(c.content, t / c.link);
        ops.push_back(step(UpdateOperationType::Mklink, R(c.link), R(c.content)));
        // Results are expected as full paths in plan order. The swapped folder is not among the
        // operations, so it is not listed itself, just the link that passes through it.
        if (c.escapes) expected.push_back((t / c.link).string());
    }
    kelmor::filesystem::posix_filesystem fs;
    std::vector<std::string> found;
    for (const path& p : escapingLinks(fs, P(t), ops)) found.push_back(p.toUnixyPath());
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace update_test
