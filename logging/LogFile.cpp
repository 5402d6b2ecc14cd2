#include "logging/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "logging/LineHead.h"
#include "logging/ProcessLog.h"

namespace logging {
namespace {

using FileStream = std::shared_ptr<std::FILE>;

// Null when the file cannot be opened. open(2) rather than fopen, for O_CLOEXEC.
FileStream openStream(const std::string& file, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) return {};
    std::FILE* stream = ::fdopen(fd, append ? "a" : "w");
    if (!stream) {
        ::close(fd);
        return {};
    }
    return FileStream(stream, [](std::FILE* f) { std::fclose(f); });
}

LineHandler makeStreamHandler(FileStream stream) {
    return [stream = std::move(stream)](std::string_view line) {
        if (!stream) return;
        std::fwrite(line.data(), 1, line.size(), stream.get());
        std::fputc('\n', stream.get());
        std::fflush(stream.get());
    };
}

// The new handler is made under the log's lock, after the previous one is gone: reopening the
// same file truncates it, and a line the previous stream wrote after that, at its old offset,
// would leave the file padded with NUL bytes up to there. Once this returns no line is inside
// the old handler.
void install(const std::function<LineHandler()>& make) {
    detail::ProcessLog& log = detail::processLog();
    LineHandler made;
    const auto makeAndKeep = [&] {
        made = make();
        return made;
    };
    if (log.logSystem) {
        log.logSystem->setHandlerMadeBy(makeAndKeep);
    } else {
        makeAndKeep();
    }
    log.defaultLogHandler = std::move(made);
}

// Standard error is the user's terminal, often shared with the program that follows this one:
// only what may need the user's attention goes there. A line without a readable head passes.
LineHandler makeErrorOutputHandler() {
    // Not owned: standard error is never closed.
    LineHandler toStandardError = makeStreamHandler(FileStream(stderr, [](std::FILE*) {}));
    return [toStandardError = std::move(toStandardError)](std::string_view line) {
        const std::optional<Severity> severity = lineSeverity(line);
        if (!severity || *severity >= Severity::Warning) toStandardError(line);
    };
}

}  // namespace

void open(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file, bool append) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    std::error_code ignored;
    fs.recursive_mkdir(file.parent_path(), ignored);
    const std::string name = file.toUnixyPath();
    install([&] { return makeStreamHandler(openStream(name, append)); });
    detail::isDefault.store(false, std::memory_order_release);
}

void closeFile() {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    install(makeErrorOutputHandler);
}

}  // namespace logging
