#pragma once
// The POSIX filesystem with faults injected by path or by call count, and a log of the
// changing calls, so the compound algorithms can be driven into each failure branch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "filesystem/posix_filesystem.h"

namespace kelmor::filesystem::testing {

class faulty_filesystem : public posix_filesystem {
public:
    using posix_filesystem::absolute_path;
    using posix_filesystem::file_size;

    // Faults, keyed by the Unixy text of the path they hit.
    std::map<std::string, std::errc> fail_remove;
    std::map<std::string, std::errc> fail_symlink_status;
    std::map<std::string, std::errc> fail_rmdir;
    // The n-th (1-based) advance of the folder with this text fails with `code`.
    struct read_fault {
        std::string folder;
        int at_call;
        std::errc code;
    };
    std::optional<read_fault> fail_read_dir;
    // The n-th (1-based) write / read fails; with no code, it returns false and leaves ec clear.
    int fail_write_at = 0;
    int fail_read_at = 0;
    std::optional<std::errc> io_fault_code;
    std::optional<std::errc> fail_rename;
    // Runs at every rename, before it happens, to look at the state the rename is about to publish.
    std::function<void(const path& from, const path& to)> before_rename;
    // mkdir of these paths loses a race: another thread makes a folder (or a file, for
    // `regular`) there first, and the call reports EEXIST.
    std::map<std::string, file_type> mkdir_loses_race;
    // Every open for writing fails with this code (opens for reading go through).
    std::optional<std::errc> fail_open_for_write;

    // "open_file <path> <mode>", "mkdir <path>", "remove <path>", "rmdir <path>", "rename <a> <b>".
    mutable std::vector<std::string> calls;

    file_status symlink_status(const path& p, std::error_code& ec) const override {
        if (inject(fail_symlink_status, p, ec)) return {};
        return posix_filesystem::symlink_status(p, ec);
    }
    std::unique_ptr<base_directory> open_directory(const path& p, std::error_code& ec) const override;
    bool mkdir(const path& p, std::error_code& ec) const override {
        calls.push_back("mkdir " + p.toUnixyPath());
        const auto race = mkdir_loses_race.find(p.toUnixyPath());
        if (race != mkdir_loses_race.end()) {
            const std::string text = p.toUnixyPath();
            if (race->second == file_type::directory) {
                ::mkdir(text.c_str(), 0755);
            } else {
                ::close(::open(text.c_str(), O_CREAT | O_WRONLY, 0644));
            }
            ec = std::make_error_code(std::errc::file_exists);
            return false;
        }
        return posix_filesystem::mkdir(p, ec);
    }
    bool rmdir(const path& p, std::error_code& ec) const override {
        calls.push_back("rmdir " + p.toUnixyPath());
        if (inject(fail_rmdir, p, ec)) return false;
        return posix_filesystem::rmdir(p, ec);
    }
    bool remove_impl(const path& p, std::error_code& ec) const override {
        calls.push_back("remove " + p.toUnixyPath());
        if (inject(fail_remove, p, ec)) return false;
        return posix_filesystem::remove_impl(p, ec);
    }
    bool rename(const path& from, const path& to, std::error_code& ec) const override {
        calls.push_back("rename " + from.toUnixyPath() + " " + to.toUnixyPath());
        if (before_rename) before_rename(from, to);
        if (fail_rename) {
            ec = std::make_error_code(*fail_rename);
            return false;
        }
        return posix_filesystem::rename(from, to, ec);
    }
    file_handle open_file(const path& p, const char* mode, std::error_code& ec) const override {
        calls.push_back("open_file " + p.toUnixyPath() + " " + mode);
        if (fail_open_for_write && mode[0] != 'r') {
            ec = std::make_error_code(*fail_open_for_write);
            return {};
        }
        return posix_filesystem::open_file(p, mode, ec);
    }
    bool read_file(file_handle& f, std::string& out, unsigned long max, std::error_code& ec) const override {
        if (++reads_ == fail_read_at) return io_fault(ec);
        return posix_filesystem::read_file(f, out, max, ec);
    }
    bool write_file(file_handle& f, const char* data, unsigned long size, std::error_code& ec) const override {
        if (++writes_ == fail_write_at) return io_fault(ec);
        return posix_filesystem::write_file(f, data, size, ec);
    }

private:
    static bool inject(const std::map<std::string, std::errc>& faults, const path& p, std::error_code& ec) {
        const auto hit = faults.find(p.toUnixyPath());
        if (hit == faults.end()) return false;
        ec = std::make_error_code(hit->second);
        return true;
    }
    bool io_fault(std::error_code& ec) const {
        if (io_fault_code) ec = std::make_error_code(*io_fault_code);
        return false;
    }

    mutable int reads_ = 0;
    mutable int writes_ = 0;
};

// A folder listing that fails at a chosen call.
class faulty_directory : public base_directory {
public:
    faulty_directory(std::unique_ptr<base_directory> inner, int fail_at, std::errc code)
        : inner_(std::move(inner)), fail_at_(fail_at), code_(code) {}
    bool advance(std::error_code& ec, std::string& name) override {
        if (++calls_ == fail_at_) {
            ec = std::make_error_code(code_);
            return false;
        }
        return inner_->advance(ec, name);
    }
    bool finished() const override { return inner_->finished(); }

private:
    std::unique_ptr<base_directory> inner_;
    int fail_at_;
    std::errc code_;
    int calls_ = 0;
};

inline std::unique_ptr<base_directory> faulty_filesystem::open_directory(const path& p, std::error_code& ec) const {
    auto inner = posix_filesystem::open_directory(p, ec);
    if (fail_read_dir && fail_read_dir->folder == p.toUnixyPath()) {
        return std::make_unique<faulty_directory>(std::move(inner), fail_read_dir->at_call, fail_read_dir->code);
    }
    return inner;
}

}  // namespace kelmor::filesystem::testing
