#include "crypto/tools/reader_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "crypto/internal/memory.h"

namespace sealed_log {
namespace {

constexpr std::size_t secret_digits = 2 * hydro_kx_SECRETKEYBYTES;
// A key file holds 64 digits and a line end; anything much larger is not a key file.
constexpr std::size_t key_file_limit = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string hex_of(const std::uint8_t* data, std::size_t len) {
    std::string out(2 * len + 1, '\0');
    hydro_bin2hex(out.data(), out.size(), data, len);
    out.pop_back();
    return out;
}

// Why a key file with this status must not be used, or empty when it may.
std::string refusal_of_key_file(const std::string& path, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return "key file " + path + " is not a regular file";
    const unsigned mode = static_cast<unsigned>(info.st_mode) & 07777;
    if ((mode & 077) == 0) return {};
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    return std::string("permissions ") + octal + " for key file " + path +
           " are too open: a secret key must be accessible by its owner only (chmod 600 '" + path + "')";
}

}  // namespace

std::optional<hydro_kx_keypair> keypair_from_secret_hex(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (text.size() != secret_digits) return std::nullopt;

    hydro_kx_keypair keypair;
    if (hydro_hex2bin(keypair.sk, sizeof keypair.sk, text.data(), text.size(), nullptr, nullptr) !=
            static_cast<int>(sizeof keypair.sk) ||
        sodium_init() < 0 || crypto_scalarmult_base(keypair.pk, keypair.sk) != 0) {
        hydro::secure_wipe(&keypair, sizeof keypair);
        return std::nullopt;
    }
    return keypair;
}

std::optional<hydro_kx_keypair> read_key_file(const std::string& path, std::string& error) {
    // Non-blocking, so that a FIFO in its place is refused at once instead of waiting for a
    // writer; the flag does nothing to the reads of a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open key file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot examine key file " + path + ": " + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    // Like ssh: a key that others could have read is no longer secret, and refusing it is what
    // makes its owner notice.
    error = refusal_of_key_file(path, info);
    if (!error.empty()) {
        ::close(fd);
        return std::nullopt;
    }
    char buffer[key_file_limit];
    std::size_t used = 0;
    ssize_t got = 0;
    while (used < sizeof buffer && (got = ::read(fd, buffer + used, sizeof buffer - used)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            error = "cannot read key file " + path + ": " + std::strerror(errno);
            ::close(fd);
            hydro::secure_wipe(buffer, sizeof buffer);
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    auto keypair = keypair_from_secret_hex(std::string_view(buffer, used));
    hydro::secure_wipe(buffer, sizeof buffer);
    if (!keypair) error = "key file " + path + " does not hold a secret key of 64 hexadecimal digits";
    return keypair;
}

bool write_new_key_file(const std::string& path, const hydro_kx_keypair& keypair, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error = "cannot create key file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open is narrowed by the umask only; fchmod makes it exact.
    std::string text = hex_of(keypair.sk, sizeof keypair.sk) + "\n";
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) done += static_cast<std::size_t>(put);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = "cannot write key file " + path + ": " + std::strerror(errno);
    ok = ::close(fd) == 0 && ok;
    hydro::secure_wipe(text.data(), text.size());
    if (!ok) {
        if (error.empty()) error = "cannot write key file " + path;
        ::unlink(path.c_str());
    }
    return ok;
}

std::string public_key_hex(const hydro_kx_keypair& keypair) { return hex_of(keypair.pk, sizeof keypair.pk); }

}  // namespace sealed_log
