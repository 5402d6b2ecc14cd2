// sealed-log-reader: prints a log with its sealed fields opened, and makes reader key pairs.
// The secret key is taken from a file or the environment, never from the command line, where
// other users of the machine could read it in the process list.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/hydrogen.h"
#include "crypto/internal/memory.h"
#include "crypto/tools/field_opener.h"
#include "crypto/tools/reader_key.h"

namespace {

// 0: every field opened; 1: some field did not open; 2: the command could not run.
constexpr int exit_all_opened = 0;
constexpr int exit_some_unopened = 1;
constexpr int exit_failure = 2;

constexpr std::string_view usage_text =
    "usage: sealed-log-reader [--key-file FILE] [LOG_FILE | -]\n"
    "       sealed-log-reader keygen --key-file FILE\n"
    "       sealed-log-reader public-key [--key-file FILE]\n"
    "\n"
    "Prints the log (standard input when LOG_FILE is missing or \"-\") with every [DATA] field\n"
    "replaced by its message; a field that does not open is kept behind \"[UNOPENED: reason] \".\n"
    "The secret key (64 hexadecimal digits) is read from FILE, a regular file that only its owner\n"
    "may access, or else from the environment variable KELMOR_LOG_SECRET_KEY. keygen creates\n"
    "FILE with mode 0600 and prints the public key, the value of the build setting\n"
    "KELMOR_LOG_PUBLIC_KEY. Exit status: 0 when every field opened, 1 when some did not, 2 on\n"
    "errors.\n";

// An unset key_file means the key comes from the environment variable; an unset log_file means
// standard input, as "-" does. parse sets log_file for the "read" command only.
struct Arguments {
    std::string command;  // "read", "keygen" or "public-key"
    std::optional<std::string> key_file;
    std::optional<std::string> log_file;
};

// Only the first argument can name a command: in "--key-file k keygen" the last word is taken as a
// log file. A repeated --key-file overrides the earlier one. An empty result makes main print the
// usage and exit with 2.
std::optional<Arguments> parse(int argc, char** argv) {
    Arguments args;
    args.command = "read";
    int i = 1;
    if (i < argc && (std::string_view(argv[i]) == "keygen" || std::string_view(argv[i]) == "public-key"))
        args.command = argv[i++];
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--key-file") {
            // The option needs a value after it; whatever follows is taken as the path, even if it
            // starts with "-".
            if (++i == argc) return std::nullopt;
            args.key_file = argv[i];
        } else if (arg.starts_with("--key-file=")) {
            // 11 is the length of "--key-file=", so "--key-file=k" yields "k". With nothing after
            // the sign the path is empty but still counts as given, so the environment is not
            // consulted.
            args.key_file = std::string(arg.substr(11));
        } else if ((arg.starts_with("-") && arg != "-") || args.log_file || args.command != "read") {
            // Reached by an unknown option, a second log file, or an operand after keygen or
            // public-key.
            return std::nullopt;
        } else {
            args.log_file = std::string(arg);
        }
    }
    // keygen has no fallback for its key file: the environment can supply a key but not a place to
    // store one.
    if (args.command == "keygen" && !args.key_file) return std::nullopt;
    return args;
}

// A key file that was given decides alone: if it cannot be used, the environment variable is not
// tried. The reason is printed here, so the caller only has to return its exit status.
std::optional<hydro_kx_keypair> load_keypair(const Arguments& args) {
    std::string error;
    if (args.key_file) {
        auto keypair = sealed_log::read_key_file(*args.key_file, error);
        if (!keypair) std::cerr << "sealed-log-reader: " << error << "\n";
        return keypair;
    }
    const char* from_environment = std::getenv(sealed_log::secret_key_variable);
    if (from_environment == nullptr) {
        std::cerr << "sealed-log-reader: no secret key: give --key-file FILE or set "
                  << sealed_log::secret_key_variable << "\n";
        return std::nullopt;
    }
    // A variable that is set but empty is not null, so it gets this far and fails the length
    // check.
    auto keypair = sealed_log::keypair_from_secret_hex(from_environment);
    if (!keypair)
        std::cerr << "sealed-log-reader: " << sealed_log::secret_key_variable
                  << " does not hold a secret key of 64 hexadecimal digits\n";
    return keypair;
}

// The file is written before anything is printed, so a public key that appears on the output
// belongs to a secret key already stored.
int make_keypair(const std::string& key_file) {
    hydro_kx_keypair keypair;
    hydro_kx_keygen(&keypair);
    std::string error;
    const bool written = sealed_log::write_new_key_file(key_file, keypair, error);
    const std::string public_key = sealed_log::public_key_hex(keypair);
    // The wipe has to follow both uses of the pair above; from here on only the public hex text is
    // needed.
    hydro::secure_wipe(&keypair, sizeof keypair);
    if (!written) {
        std::cerr << "sealed-log-reader: " << error << "\n";
        return exit_failure;
    }
    std::cout << public_key << "\n";
    // The flush brings a failed write to light while the exit status can still tell of it. The key
    // file stays in place, and the public-key command can print the value again.
    return std::cout.flush() ? exit_all_opened : exit_failure;
}

// `source` names the input in messages: the log file's path, or "standard input".
int open_log(std::istream& in, const std::string& source, const hydro_kx_keypair& keypair) {
    // One opener serves the whole input, so the session key derived for one line is reused by
    // later lines with the same packet.
    sealed_log::FieldOpener opener(keypair);
    bool all_opened = true;
    std::string line;
    // Cleared so that an error left by earlier calls is not reported as the reason for a failed
    // read.
    errno = 0;
    while (std::getline(in, line)) {
        auto result = opener.open_line(line);
        // Once false, this stays false. A line without a field leaves it alone, so a log with no
        // fields at all exits with 0.
        all_opened = all_opened && (!result.had_field || result.opened);
        std::cout << result.line << '\n';
        // The line may hold an opened message, so it is overwritten once it has been handed to the
        // output.
        hydro::secure_wipe(result.line.data(), result.line.size());
    }
    // The stream keeps no error code; errno still holds the failed read's (a folder gives
    // "Is a directory"), since successful calls leave it alone.
    if (in.bad()) {
        std::cerr << "sealed-log-reader: cannot read " << source;
        // With errno still 0 there is no reason to name, and the message ends after the source.
        if (errno != 0) std::cerr << ": " << std::strerror(errno);
        std::cerr << "\n";
        return exit_failure;
    }
    // Output may still sit in the stream's buffer; without this flush a full disk could go
    // unnoticed and the run would count as a success.
    if (!std::cout.flush()) {
        std::cerr << "sealed-log-reader: cannot write the standard output\n";
        return exit_failure;
    }
    return all_opened ? exit_all_opened : exit_some_unopened;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = parse(argc, argv);
    if (!args) {
        std::cerr << usage_text;
        return exit_failure;
    }
    // The library has to be initialised before its other functions, so this precedes key
    // generation as well as opening.
    if (hydro_init() != 0) {
        std::cerr << "sealed-log-reader: the crypto library cannot start\n";
        return exit_failure;
    }
    // Handled before load_keypair, because making a key must not require an existing one.
    if (args->command == "keygen") return make_keypair(*args->key_file);

    auto keypair = load_keypair(*args);
    if (!keypair) return exit_failure;
    // From here on each branch sets the status instead of returning, so that control reaches the
    // wipe of the key pair below.
    int status = exit_all_opened;
    if (args->command == "public-key") {
        std::cout << sealed_log::public_key_hex(*keypair) << "\n";
    } else if (!args->log_file || *args->log_file == "-") {
        status = open_log(std::cin, "standard input", *keypair);
    } else {
        std::ifstream in(*args->log_file, std::ios::binary);
        if (!in) {
            std::cerr << "sealed-log-reader: cannot open " << *args->log_file << ": " << std::strerror(errno) << "\n";
            status = exit_failure;
        } else {
            status = open_log(in, *args->log_file, *keypair);
        }
    }
    hydro::secure_wipe(&*keypair, sizeof *keypair);
    return status;
}
