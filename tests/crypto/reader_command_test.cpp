// The sealed-log-reader command on small logs sealed by the test with its own key pair, in the
// line format of the log system: clear-text head, then "[DATA]" + packet + box in hex.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/hydrogen.h"

#ifdef SEALED_LOG_READER_PATH

namespace {

namespace fs = std::filesystem;

// hydro_bin2hex writes two digits per byte and a closing NUL, so the buffer is one longer than the
// text and pop_back drops that NUL: 3 bytes need 7 characters and return 6 digits.
std::string to_hex(const std::uint8_t* data, std::size_t len) {
    std::string out(2 * len + 1, '\0');
    hydro_bin2hex(out.data(), out.size(), data, len);
    out.pop_back();
    return out;
}

// Seals like the log system does: one exchange per run, one box per hidden line.
class Sealer {
public:
    // The exchange draws a fresh ephemeral key, so two Sealers for the same reader get different
    // packets and session keys. hydro_init must have run before, which the fixture's SetUp does.
    // EXPECT is used because ASSERT returns from the function, which does not compile in a
    // constructor.
    explicit Sealer(const std::uint8_t reader_pk[hydro_kx_PUBLICKEYBYTES]) {
        EXPECT_EQ(hydro_kx_n_1(&keys_, packet_, nullptr, reader_pk), 0);
    }
    // Each field repeats the packet, so a line can be opened without the lines before it. Message
    // id 0 and the context "Launcher" are bound into the box and must be the same on opening. An
    // empty message still gives 6 + 64 + 72 = 142 characters: marker, 32-byte packet and 36-byte
    // box header.
    std::string field(const std::string& message) const {
        std::vector<std::uint8_t> c(message.size() + hydro_secretbox_HEADERBYTES);
        EXPECT_EQ(hydro_secretbox_encrypt(c.data(), message.data(), message.size(), 0, "Launcher", keys_.tx), 0);
        return "[DATA]" + to_hex(packet_, sizeof packet_) + to_hex(c.data(), c.size());
    }

private:
    // Only the transmit key is used here; the reader derives the same key as its receive key from
    // packet_ and its own key pair.
    hydro_kx_session_keypair keys_;
    std::uint8_t packet_[hydro_kx_N_PACKET1BYTES];
};

// The head ends in a space and the field follows directly. A file name containing the marker lets
// a test put "[DATA]" into the clear text before the real field.
std::string head(const std::string& file = "main.cpp") {
    return "[Info: 2026-12-18 22:49:01.120417: " + file + "(42)] ";
}

// A missing or empty file both give an empty string, so a test that must tell them apart has to
// check the exit status as well.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces existing content but keeps the mode of an existing file. The stream is a temporary, so
// the text is flushed and closed before the next statement starts a command that reads it.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct CommandResult {
    // Exit code of the command line, or -1 when the shell did not exit normally.
    int status;
    std::string out;
    std::string err;
};

class ReaderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(hydro_init(), 0);
        // mkdtemp replaces the six X in place, so the pattern must be a writable string and dir_
        // is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "sealed-log-reader-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        hydro_kx_keygen(&reader_);
        key_file_ = dir_ / "reader.key";
        write_file(key_file_, to_hex(reader_.sk, sizeof reader_.sk) + "\n");
        // A newly created file gets its mode from the umask, often 0644, and the command refuses a
        // key file that others may read. Without this step the tests using this file would end in
        // status 2.
        fs::permissions(key_file_, fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `environment` is prefixed to the command; the caller's own key variable never leaks in.
    CommandResult run(const std::string& arguments, const std::string& environment = "", const std::string& input = "") {
        // These three names in dir_ belong to run and are overwritten by each call, so a test must
        // not give its own log or key one of them.
        const fs::path out = dir_ / "out", err = dir_ / "err", in = dir_ / "in";
        write_file(in, input);
        // The time limit turns a reader that waits forever into a failure of its own.
        const std::string command = "timeout 20 env -u KELMOR_LOG_SECRET_KEY " + environment + " '" SEALED_LOG_READER_PATH "' " +
                                    arguments + " < '" + in.string() + "' > '" + out.string() + "' 2> '" +
                                    err.string() + "'";
        // The shell parses the whole line, so callers quote paths in the arguments themselves. The
        // assignment in `environment` comes after `-u` and therefore survives the removal of the
        // inherited variable. When the time limit strikes, timeout exits with 124, which differs
        // from the 0, 1 and 2 the tests expect.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
    }

    fs::path dir_;
    fs::path key_file_;
    hydro_kx_keypair reader_;
};

// One log mixes fields that open, fields that cannot open and plain text, so it also shows that a
// failed field does not stop the lines after it. The same log goes in once as a file and once
// through standard input.
TEST_F(ReaderCommand, OpensFieldsAndMarksThoseThatDoNotOpen) {
    const Sealer sealer(reader_.pk);
    const std::string started = sealer.field("Launcher started, user=\"alice\"");
    std::string tampered = sealer.field("secret");
    // The last digit belongs to the box. Swapping '0' for '1' and anything else for '0' is certain
    // to change it while keeping it a hex digit, so the line still counts as a field.
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    std::string small_order_packet = sealer.field("x");
    // Offset 6 is just behind the marker and 64 digits are the whole packet. The box stays intact,
    // so the failure has to come from the key exchange and is reported as an invalid packet, not
    // as a wrong key.
    small_order_packet.replace(6, 64, std::string(64, '0'));
    std::string not_hex = sealer.field("y");
    // Index 100 lies in the box, which starts at 6 + 64 = 70. One character that is not a hex
    // digit is enough to make the whole line plain text.
    not_hex[100] = 'z';
    std::string upper = sealer.field("shouting");
    for (std::size_t i = 6; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    // The shortest field has 6 + 64 + 72 characters, so this one stops a single digit before the
    // minimum.
    const std::string truncated = started.substr(0, 6 + 64 + 71);

    struct Line {
        std::string in;
        std::string out;
    };
    // An unopened field is repeated in full behind its reason, so nothing of the log is lost. A
    // carriage return after a field is dropped, and a field with an empty message leaves just the
    // head.
    const std::vector<Line> lines = {
        {head() + "a plain line", head() + "a plain line"},
        {head() + started, head() + "Launcher started, user=\"alice\""},
        {head() + sealer.field(""), head()},
        {head() + sealer.field("first\nsecond \xc3\xa4"), head() + "first\nsecond \xc3\xa4"},
        {head() + "[DATA SAVE FAILED]", head() + "[DATA SAVE FAILED]"},
        {head() + tampered, head() + "[UNOPENED: wrong key or altered field] " + tampered},
        {head() + truncated, head() + "[UNOPENED: too short] " + truncated},
        {head() + started + "\r", head() + "Launcher started, user=\"alice\""},
        {head() + small_order_packet, head() + "[UNOPENED: invalid packet] " + small_order_packet},
        {head() + not_hex, head() + not_hex},  // not hex to the line end: text, not a field
        {head() + upper, head() + "shouting"},
        {head("[DATA].cpp") + started, head("[DATA].cpp") + "Launcher started, user=\"alice\""},
    };
    std::string log, expected;
    for (const auto& line : lines) {
        log += line.in + "\n";
        expected += line.out + "\n";
    }
    write_file(dir_ / "launcher_log.txt", log);

    const CommandResult from_file = run("--key-file '" + key_file_.string() + "' '" + (dir_ / "launcher_log.txt").string() + "'");
    EXPECT_EQ(from_file.out, expected);
    EXPECT_EQ(from_file.status, 1) << "some fields did not open";

    // No key file and no log name: the key comes from the environment and the log from standard
    // input.
    const CommandResult from_stdin = run("", "KELMOR_LOG_SECRET_KEY=" + to_hex(reader_.sk, sizeof reader_.sk), log);
    EXPECT_EQ(from_stdin.out, expected);
    EXPECT_EQ(from_stdin.status, 1);
}

// Lines without a valid field must come back byte for byte and do not count as failures, hence
// status 0. Even a properly sealed field is text once words follow it, and the carriage return
// behind a bare marker is kept.
TEST_F(ReaderCommand, AMarkerNotFollowedByHexToTheLineEndIsText) {
    const Sealer sealer(reader_.pk);
    const std::vector<std::string> plain = {
        head() + "[DATA] follows in the next line",
        head() + "mentions [DATA]",
        head() + "[DATA] deadbeef",
        head() + "[DATA]cafe and more",
        head() + "[DATA]\r",
        head() + sealer.field("inside") + " trailing words",
    };
    std::string log;
    for (const std::string& line : plain) log += line + "\n";
    // A real field at the end proves that the key works and that the lines before it were left
    // alone by choice.
    write_file(dir_ / "log", log + head() + sealer.field("still opens") + "\n");
    const std::string key = "--key-file '" + key_file_.string() + "' ";
    const CommandResult result = run(key + "'" + (dir_ / "log").string() + "'");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, log + head() + "still opens\n");

    // Hex digits to the end of the line make a field, however short or damaged.
    write_file(dir_ / "short", head() + "[DATA]abcdef\n");
    const CommandResult short_field = run(key + "'" + (dir_ / "short").string() + "'");
    EXPECT_EQ(short_field.status, 1);
    EXPECT_EQ(short_field.out, head() + "[UNOPENED: too short] [DATA]abcdef\n");
}

// Escaping works on bytes: a control byte becomes a backslash, x and two digits, while tab and
// newline stay. U+009B, a control character encoded as c2 9b, is shown as two escapes, but the
// printable c2 a0 and a lone c2 at the end pass unchanged.
TEST_F(ReaderCommand, OpenedMessagesShowControlCharactersEscaped) {
    const Sealer sealer(reader_.pk);
    struct Case {
        std::string message;
        std::string shown;
    };
    // The length 8 keeps the NUL inside the string, since the plain constructor would stop there.
    // The literal is split before "31m" because a hex escape would otherwise take the digits 3 and
    // 1 as its own.
    const std::vector<Case> cases = {
        {"\x1b[2J\x1b]0;title\x07red", "\\x1b[2J\\x1b]0;title\\x07red"},
        {"over\rwritten\b\x7f", "over\\x0dwritten\\x08\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"tab\tand\nnew line stay", "tab\tand\nnew line stay"},
        {"csi \xc2\x9b" "31m, nbsp \xc2\xa0, \xc3\xa4", "csi \\xc2\\x9b" "31m, nbsp \xc2\xa0, \xc3\xa4"},
        {"ends in \xc2", "ends in \xc2"},
    };
    std::string log, expected;
    for (const Case& c : cases) {
        // This head holds both a marker and a raw escape character. The marker must not be taken
        // for the start of the field, and the escape must come out as it went in.
        log += head("[DATA]\x1b.cpp") + sealer.field(c.message) + "\n";
        expected += head("[DATA]\x1b.cpp") + c.shown + "\n";  // the clear-text head is the log's own
    }
    write_file(dir_ / "log", log);
    const CommandResult result = run("--key-file '" + key_file_.string() + "' '" + (dir_ / "log").string() + "'");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

TEST_F(ReaderCommand, CleanLogExitsZeroAndOtherKeysOpenNothing) {
    const Sealer sealer(reader_.pk);
    const std::string field = sealer.field("hello");
    write_file(dir_ / "log", head() + field + "\n" + "no field here\n");

    // Also covers the spelling with an equals sign; the other tests pass the path as a separate
    // argument.
    const CommandResult ok = run("--key-file=" + key_file_.string() + " " + (dir_ / "log").string());
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, head() + "hello\nno field here\n");

    hydro_kx_keypair other;
    hydro_kx_keygen(&other);
    // A well-formed key that does not fit is different from an unusable one: the log is still
    // printed and the status is 1, not 2.
    const CommandResult wrong = run((dir_ / "log").string(), "KELMOR_LOG_SECRET_KEY=" + to_hex(other.sk, sizeof other.sk));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, head() + "[UNOPENED: wrong key or altered field] " + field + "\nno field here\n");
}

// Status 2 means the command gave up, as opposed to 1 for a log that was printed with unopened
// fields. With no key at all, the message has to name the variable to set.
TEST_F(ReaderCommand, RefusesToRunWithoutAUsableKey) {
    write_file(dir_ / "log", "line\n");
    const std::string log = (dir_ / "log").string();
    const CommandResult none = run(log);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("KELMOR_LOG_SECRET_KEY"), std::string::npos) << none.err;

    // Four digits are 2 bytes, while a secret key takes 64 digits.
    EXPECT_EQ(run(log, "KELMOR_LOG_SECRET_KEY=1234").status, 2);
    EXPECT_EQ(run("--key-file '" + (dir_ / "missing").string() + "' " + log).status, 2);
    write_file(dir_ / "short.key", "abcd\n");
    EXPECT_EQ(run("--key-file '" + (dir_ / "short.key").string() + "' " + log).status, 2);
    // A key on the command line is not an option.
    EXPECT_EQ(run("--key " + to_hex(reader_.sk, sizeof reader_.sk) + " " + log).status, 2);
    EXPECT_EQ(run(to_hex(reader_.sk, sizeof reader_.sk) + " " + log).status, 2);
}

TEST_F(ReaderCommand, RefusesAKeyFileOthersMayAccessAndSaysHowToFixIt) {
    write_file(dir_ / "log", "line\n");
    const std::string log = (dir_ / "log").string();
    struct Case {
        fs::perms mode;
        const char* shown;
    };
    using p = fs::perms;
    // The owner can read the key in each case, so only the bits for group and others can cause the
    // refusal. One case has write access alone, which is refused too.
    const Case refused[] = {
        {p::owner_read | p::owner_write | p::group_read | p::others_read, "0644"},
        {p::owner_read | p::group_read, "0440"},
        {p::owner_read | p::others_read, "0404"},
        {p::owner_read | p::owner_write | p::group_write, "0620"},
    };
    for (const Case& c : refused) {
        fs::permissions(key_file_, c.mode);
        const CommandResult result = run("--key-file '" + key_file_.string() + "' " + log);
        EXPECT_EQ(result.status, 2) << c.shown;
        // The mode has to be checked before any output, so not even the plain line of the log
        // appears.
        EXPECT_EQ(result.out, "") << c.shown;
        EXPECT_NE(result.err.find(std::string("permissions ") + c.shown), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(key_file_.string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("chmod 600"), std::string::npos) << result.err;
    }
    // Mode 0400 is accepted: the rule concerns other users and does not demand exactly 0600.
    fs::permissions(key_file_, p::owner_read);
    const CommandResult read_only = run("--key-file '" + key_file_.string() + "' " + log);
    EXPECT_EQ(read_only.status, 0) << read_only.err;
    EXPECT_EQ(read_only.out, "line\n");
}

TEST_F(ReaderCommand, RefusesAKeyFileThatIsNotARegularFileWithoutWaiting) {
    write_file(dir_ / "log", "line\n");
    const fs::path fifo = dir_ / "fifo.key";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. Both
    // this and the folder have modes without access for others, so the refusal must rest on the
    // file type and not on permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.key";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    for (const fs::path& key : {fifo, folder}) {
        const CommandResult result = run("--key-file '" + key.string() + "' '" + (dir_ / "log").string() + "'");
        EXPECT_EQ(result.status, 2) << key << ": " << result.err;
        EXPECT_NE(result.err.find(key.string() + " is not a regular file"), std::string::npos) << result.err;
    }
}

// A folder can be opened for reading on Linux but fails at the first read, which is why it gives
// "cannot read" and the missing file "cannot open".
TEST_F(ReaderCommand, ALogThatCannotBeReadIsNamed) {
    const std::string key = "--key-file '" + key_file_.string() + "' ";
    const fs::path folder = dir_ / "logs";
    fs::create_directory(folder);
    const CommandResult from_folder = run(key + "'" + folder.string() + "'");
    EXPECT_EQ(from_folder.status, 2);
    EXPECT_NE(from_folder.err.find("cannot read " + folder.string()), std::string::npos) << from_folder.err;

    const fs::path missing = dir_ / "missing.txt";
    const CommandResult from_nothing = run(key + "'" + missing.string() + "'");
    EXPECT_EQ(from_nothing.status, 2);
    EXPECT_NE(from_nothing.err.find("cannot open " + missing.string()), std::string::npos) << from_nothing.err;
}

TEST_F(ReaderCommand, KeygenWritesAPrivateKeyFileWhosePublicKeyItPrints) {
    const fs::path made = dir_ / "made.key";
    const CommandResult keygen = run("keygen --key-file '" + made.string() + "'", "", "");
    ASSERT_EQ(keygen.status, 0) << keygen.err;
    // 32 bytes as 64 digits, plus the newline.
    ASSERT_EQ(keygen.out.size(), 65u);
    const std::string public_hex = keygen.out.substr(0, 64);
    EXPECT_EQ(public_hex.find_first_not_of("0123456789abcdef"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    // The mask drops the file type bits. The new file has to satisfy the permission check that the
    // next run applies to it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // What is sealed for the printed public key opens with the written secret key.
    std::uint8_t public_key[hydro_kx_PUBLICKEYBYTES];
    ASSERT_EQ(hydro_hex2bin(public_key, sizeof public_key, public_hex.data(), 64, nullptr, nullptr), 32);
    const Sealer sealer(public_key);
    write_file(dir_ / "log", head() + sealer.field("for the new key") + "\n");
    const CommandResult opened = run("--key-file '" + made.string() + "' '" + (dir_ / "log").string() + "'");
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, head() + "for the new key\n");

    const CommandResult shown = run("public-key --key-file '" + made.string() + "'");
    EXPECT_EQ(shown.out, keygen.out);

    // An existing key file is never replaced.
    const std::string before = read_file(made);
    // A silent replacement would make logs sealed for the old public key unreadable, so both the
    // status and the content are checked.
    EXPECT_EQ(run("keygen --key-file '" + made.string() + "'").status, 2);
    EXPECT_EQ(read_file(made), before);
}

}  // namespace

#endif
