// Open files: reading in chunks, writing, sizing and closing C streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "filesystem/posix_filesystem.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

// Files are opened, read, written, sized and closed through file_handle, which wraps a C stream,
// and results come back as a bool with an error_code. Ordinary cases use files in a temp_tree.
// Errors that such files rarely give come from /dev/full, a pipe, or streams made with
// fopencookie, whose callbacks stand in for the device. Closing empties the handle, whether or not
// the close succeeds, and an emptied one may be closed again.
TEST(PosixOpenFile, ReadsInChunksUpToTheEnd) {
    temp_tree tree;
    tree.make_file("f", std::string(40000, 'q'));
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(fs.file_size(f, ec), 40000u);

    std::string out;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs.read_file(f, out, 32768, ec));
        sizes.push_back(out.size());
    }
    // 40000 bytes give one full chunk of 32768 and a rest of 7232. The third read is at the end
    // and still returns true, so a reader knows the end by an empty result, not by false.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{32768, 7232, 0}));
    // A limit of 0 also succeeds with nothing read, and so looks just like the end of the file.
    EXPECT_TRUE(fs.read_file(f, out, 0, ec));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_TRUE(f.empty());
}

TEST(PosixOpenFile, SizingKeepsTheReadPosition) {
    temp_tree tree;
    tree.make_file("f", "0123456789");
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    std::string out;
    fs.read_file(f, out, 4, ec);
    // Four bytes are consumed by now. Were the position moved by sizing, the next read would not
    // start at "4".
    EXPECT_EQ(fs.file_size(f, ec), 10u);
    fs.read_file(f, out, 100, ec);
    EXPECT_EQ(out, "456789");
    fs.close_file(f, ec);
}

TEST(PosixOpenFile, AMaxNoStringCanHoldFailsWithACode) {
    temp_tree tree;
    tree.make_file("f", "content");
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    ASSERT_FALSE(ec);
    std::string out = "before";
    // -1 is what file_size gives for a folder; a whole-file reader may pass it on.
    for (const unsigned long max : {~0ul, static_cast<unsigned long>(out.max_size()) + 1}) {
        ec.clear();
        // Starts as true so that a throw, which skips the assignment, also fails the check below.
        bool read = true;
        EXPECT_NO_THROW(read = fs.read_file(f, out, max, ec)) << max;
        EXPECT_FALSE(read) << max;
        EXPECT_EQ(ec, std::errc::value_too_large) << max;
        // The old text must go even though nothing was read.
        EXPECT_TRUE(out.empty()) << max;
    }
    // The stream is still usable.
    ec.clear();
    EXPECT_TRUE(fs.read_file(f, out, 100, ec));
    // The refused reads took nothing from the stream: the content still arrives from its first
    // byte.
    EXPECT_EQ(out, "content");
    fs.close_file(f, ec);
}

TEST(PosixOpenFile, WritesAndClosesOnce) {
    temp_tree tree;
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("out"), "wb", ec);
    ASSERT_FALSE(ec);
    const std::string data(100000, 'z');
    EXPECT_TRUE(fs.write_file(f, data.data(), data.size(), ec));
    // Null data is accepted when the size is zero.
    EXPECT_TRUE(fs.write_file(f, nullptr, 0, ec));
    // Bytes may sit in the stream's buffer until it is closed, so the file is read back only
    // afterwards.
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_EQ(tree.read("out"), data);

    // An emptied handle: closing again succeeds and leaves the caller's code alone.
    ec = std::make_error_code(std::errc::interrupted);
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_EQ(ec, std::errc::interrupted);
}

TEST(PosixOpenFile, EmptyHandleAndFailedOpen) {
    temp_tree tree;
    tree.make_file("existing", "x");
    const posix_filesystem fs;
    file_handle none;
    std::error_code ec;
    std::string out;
    EXPECT_FALSE(fs.read_file(none, out, 8, ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
    // On this failure the output has the full requested size, filled with zero bytes. Its length
    // says nothing about success; only the return value and the code do.
    EXPECT_EQ(out, std::string(8, '\0'));
    ec.clear();
    EXPECT_EQ(fs.file_size(none, ec), unknown_file_size);
    EXPECT_EQ(ec, std::errc::invalid_argument);
    ec.clear();
    EXPECT_FALSE(fs.write_file(none, "x", 1, ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);

    EXPECT_TRUE(fs.open_file(tree.at("missing"), "rb", ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // The x in the mode asks for a new file, so an existing one makes the open fail before
    // anything is truncated.
    EXPECT_TRUE(fs.open_file(tree.at("existing"), "wbx", ec).empty());
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(tree.read("existing"), "x");
}

TEST(PosixOpenFile, WriteErrorsAreReported) {
    const posix_filesystem fs;
    std::error_code ec;
    // This Linux device opens normally but answers each write with "no space left".
    file_handle full = fs.open_file(path::fromUnixyPath("/dev/full"), "wb", ec);
    ASSERT_FALSE(ec);
    // 65536 bytes exceed a usual stream buffer, so the device is reached during the write and not
    // first at the close.
    const std::string data(1 << 16, 'x');
    EXPECT_FALSE(fs.write_file(full, data.data(), data.size(), ec));
    EXPECT_EQ(ec, std::errc::no_space_on_device);
    // Closing may try to flush leftover bytes and fail again, so it gets its own code and its
    // result is not checked.
    std::error_code close_ec;
    fs.close_file(full, close_ec);
}

// A stream whose writes make no progress and say nothing, as some devices and filters do.
ssize_t silent_write(void*, const char*, size_t) { return 0; }

TEST(PosixOpenFile, AShortWriteWithoutErrnoIsAnIoError) {
    const posix_filesystem fs;
    cookie_io_functions_t io{};
    io.write = silent_write;
    file_handle silent{::fopencookie(nullptr, "w", io)};
    ASSERT_FALSE(silent.empty());
    // Without a buffer the three bytes reach silent_write at once; otherwise they could wait in
    // memory and the write would seem to succeed.
    ASSERT_EQ(std::setvbuf(silent.stream, nullptr, _IONBF, 0), 0);

    // A stale errno from earlier work must neither be retried on nor reported.
    errno = EAGAIN;
    std::error_code ec;
    EXPECT_FALSE(fs.write_file(silent, "abc", 3, ec));
    // With no errno set by the write itself, the short count alone has to lead to a general I/O
    // error.
    EXPECT_EQ(ec, std::errc::io_error);
    std::error_code close_ec;
    fs.close_file(silent, close_ec);
}

TEST(PosixOpenFile, AStreamErrorWhileReadingIsAnIoError) {
    temp_tree tree;
    tree.make_folder("dir");
    const posix_filesystem fs;
    std::error_code ec;
    // A folder opens as a stream here; reading it is the stream error.
    file_handle f = fs.open_file(tree.at("dir"), "rb", ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string out = "stale";
    EXPECT_FALSE(fs.read_file(f, out, 16, ec));
    EXPECT_EQ(ec, std::errc::io_error);
    // As with an empty handle, a failed read replaces the old text with as many zero bytes as were
    // asked for.
    EXPECT_EQ(out, std::string(16, '\0'));
    fs.close_file(f, ec);
}

// A stream whose first writes are interrupted, then take everything.
struct interrupted_sink {
    // Counts down by one for each refused write; at zero the sink accepts data.
    int interruptions_left;
    std::string received;
};

ssize_t interrupted_write(void* cookie, const char* data, size_t size) {
    auto* sink = static_cast<interrupted_sink*>(cookie);
    if (sink->interruptions_left > 0) {
        --sink->interruptions_left;
        errno = EINTR;
        return 0;  // a cookie write reports failure as 0, never as a negative count
    }
    sink->received.append(data, size);
    return static_cast<ssize_t>(size);
}

TEST(PosixOpenFile, AnInterruptedWriteIsRetried) {
    const posix_filesystem fs;
    // Three calls take nothing and set EINTR, and the fourth takes all nine bytes. The exact text
    // at the end shows that the retries neither lost nor repeated any. The sink has to outlive the
    // stream, which keeps a pointer to it.
    interrupted_sink sink{3, {}};
    cookie_io_functions_t io{};
    io.write = interrupted_write;
    file_handle f{::fopencookie(&sink, "w", io)};
    ASSERT_FALSE(f.empty());
    ASSERT_EQ(std::setvbuf(f.stream, nullptr, _IONBF, 0), 0);
    std::error_code ec;
    EXPECT_TRUE(fs.write_file(f, "all of it", 9, ec)) << ec.message();
    EXPECT_FALSE(ec);
    EXPECT_EQ(sink.interruptions_left, 0);
    EXPECT_EQ(sink.received, "all of it");
    fs.close_file(f, ec);
}

// Changed from a signal handler, where an ordinary int would not be allowed; a lock-free atomic
// is.
std::atomic<int> signals_seen{0};
void count_signal(int) { ++signals_seen; }

TEST(PosixOpenFile, AnOpenInterruptedBySignalsIsRetried) {
    temp_tree tree;
    ASSERT_EQ(::mkfifo(tree.text("pipe").c_str(), 0644), 0);
    // No SA_RESTART: a signal makes the blocked open fail with EINTR.
    struct sigaction counting {}, previous {};
    counting.sa_handler = count_signal;
    sigemptyset(&counting.sa_mask);
    // The former handling is saved here and put back once the writer has finished.
    ASSERT_EQ(::sigaction(SIGUSR1, &counting, &previous), 0);
    signals_seen = 0;

    // Opening a pipe for reading waits for a writer; the writer comes after a few signals.
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        for (int i = 0; i < 5; ++i) {
            // The pause gives the reader time to block in its open before the first signal. Five
            // rounds take about 100 ms, and only then does the writer open its end and release the
            // reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(reader, SIGUSR1);
        }
        std::FILE* out = std::fopen(tree.text("pipe").c_str(), "wb");
        if (out != nullptr) {
            std::fputs("through", out);
            std::fclose(out);
        }
    });
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("pipe"), "rb", ec);
    // Should the open have given up, a reader of our own lets the writer finish.
    const int spare_reader = f.empty() ? ::open(tree.text("pipe").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // The writer's fopen waits for a reader, so the spare one may be closed only after the join.
    // Joining also has to precede the ASSERT lines: leaving the test with a thread still joinable
    // would end the program.
    writer.join();
    if (spare_reader >= 0) ::close(spare_reader);
    ::sigaction(SIGUSR1, &previous, nullptr);

    // Signals of the same kind can merge while pending, so the count is not certain to reach five.
    EXPECT_GT(signals_seen.load(), 0);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(f.empty());
    std::string out;
    EXPECT_TRUE(fs.read_file(f, out, 100, ec));
    EXPECT_EQ(out, "through");
    fs.close_file(f, ec);
}

// Makes fclose report failure with EIO, although the stream itself is released by then.
int failing_close(void*) {
    errno = EIO;
    return -1;
}

TEST(PosixOpenFile, AFailedCloseStillEmptiesTheHandle) {
    const posix_filesystem fs;
    cookie_io_functions_t io{};
    io.close = failing_close;
    file_handle f{::fopencookie(nullptr, "r", io)};
    ASSERT_FALSE(f.empty());
    std::error_code ec;
    EXPECT_FALSE(fs.close_file(f, ec));
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_TRUE(f.empty()) << "the stream is gone: closing it again would free it twice";
    ec = std::make_error_code(std::errc::interrupted);
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_EQ(ec, std::errc::interrupted);
}

}  // namespace
}  // namespace kelmor::filesystem
