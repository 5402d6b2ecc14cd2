#include "logging/LogFile.h"

#include <fstream>
#include <memory>
#include <system_error>

#include "logging/ProcessLog.h"

namespace logging {
namespace {

LineHandler makeFileHandler(std::shared_ptr<std::ofstream> file) {
    return [file = std::move(file)](std::string_view line) {
        file->write(line.data(), static_cast<std::streamsize>(line.size()));
        *file << '\n';
        file->flush();
    };
}

}  // namespace

void open(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file, bool append) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    std::error_code ignored;
    fs.recursive_mkdir(file.parent_path(), ignored);

    const std::ios_base::openmode mode = append ? (std::ios_base::out | std::ios_base::app)
                                                : (std::ios_base::out | std::ios_base::trunc);
    auto stream = std::make_shared<std::ofstream>(file.toUnixyPath(), mode);

    detail::ProcessLog& log = detail::processLog();
    log.defaultLogHandler = makeFileHandler(std::move(stream));
    if (log.logSystem) log.logSystem->setHandler(log.defaultLogHandler);
    detail::isDefault.store(false, std::memory_order_release);
}

}  // namespace logging
