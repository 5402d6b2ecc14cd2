// What the update tests share: a capture of records and log lines, trees written and described
// on disk, and releases served by the loopback content backend.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "application/utils/LauncherConfiguration.h"
#include "tests/fixtures/content_backend_process.h"
#include "tests/fixtures/incompressible_bytes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/record_sink_capture.h"
#include "util/SHA1.h"

namespace update_test {

namespace fs = std::filesystem;

// Breadcrumbs as "Level category: message", events and log lines, while it exists.
class RecordCapture {
public:
    std::vector<std::string> crumbs() const {
        std::vector<std::string> out;
        for (const kelmor_test::SinkRecord& record : sink_.records())
            if (record.kind == "crumb") out.push_back(record.level + " " + record.category + ": " + record.text);
        return out;
    }
    std::vector<std::string> events() const { return sink_.events(); }
    std::vector<std::string> lines() const { return log_.lines(); }

    // The crumbs whose message, after its line head, contains `text`, as "level category: text...".
    std::vector<std::string> crumbsWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& crumb : crumbs())
            if (crumb.find(text) != std::string::npos) found.push_back(crumb);
        return found;
    }
    std::vector<std::string> eventsWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& event : events())
            if (event.find(text) != std::string::npos) found.push_back(event);
        return found;
    }
    std::vector<std::string> linesWith(const std::string& text) const { return log_.containing(text); }

private:
    kelmor_test::LogCapture log_;
    kelmor_test::RecordSinkCapture sink_;
};

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& file, const std::string& bytes, bool executable = false) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    executable ? fs::perm_options::add : fs::perm_options::remove);
}

// Every entry below `root` as "relative path -> kind and content": "file <sha1> x|-",
// "dir", "link <target>". Folders of the update's own making (none expected) show up too.
inline std::map<std::string, std::string> describeTree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path p = it->path();
        const std::string name = fs::relative(p, root).generic_string();
        if (it->is_symlink()) {
            entries[name] = "link " + fs::read_symlink(p).string();
        } else if (it->is_directory()) {
            entries[name] = "dir";
        } else {
            struct stat info {};
            ::lstat(p.c_str(), &info);
            entries[name] = "file " + SHA1::from_string(readFile(p)) + ((info.st_mode & S_IXUSR) ? " x" : " -");
        }
    }
    return entries;
}

// Bytes that LZMA shrinks well, of about `size` bytes.
inline std::string compressibleText(std::size_t size, const std::string& motif) {
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i) out += motif + " line " + std::to_string(i % 97) + "\n";
    out.resize(size);
    return out;
}

// Bytes that LZMA cannot shrink.
inline std::string noise(std::size_t size, unsigned stream) { return kelmor_test::incompressibleBytes(size, stream); }

// The backend's printed product-manifest entry as the entry the driver takes.
inline UpdateEntry entryFrom(const std::string& printed) {
    Json::Value value;
    std::istringstream in(printed);
    in >> value;
    UpdateEntry entry;
    entry.version = value["version"]["name"].asString();
    entry.url = value["manifest"]["url"].asString();
    entry.sha1 = value["manifest"]["sha1"].asString();
    return entry;
}

// Release manifests edited by hand, served from the backend's folder.
class ServedRelease {
public:
    ServedRelease(const fixtures::ContentBackendProcess& backend, const UpdateEntry& entry)
        : backend_(backend), entry_(entry) {
        std::istringstream in(readFile(fileOf(entry.url)));
        in >> document;
    }

    // Stores bytes as a content object; gives its download record.
    Json::Value addObject(const std::string& bytes) const {
        const std::string sha1 = SHA1::from_string(bytes);
        writeFile(fs::path(backend_.root()) / "objects" / sha1, bytes);
        Json::Value download;
        download["sha1"] = sha1;
        download["size"] = static_cast<Json::UInt64>(bytes.size());
        download["url"] = backend_.url("objects/" + sha1);
        return download;
    }

    // Writes the edited document under a new name and gives its entry.
    UpdateEntry publish(const std::string& name) const {
        Json::StreamWriterBuilder builder;
        const std::string text = Json::writeString(builder, document);
        const std::string relative = "manifests/edited/" + name + ".json";
        writeFile(fs::path(backend_.root()) / relative, text);
        UpdateEntry entry = entry_;
        entry.url = backend_.url(relative);
        entry.sha1 = SHA1::from_string(text);
        return entry;
    }

    Json::Value document;

private:
    fs::path fileOf(const std::string& url) const {
        return fs::path(backend_.root()) / url.substr(backend_.baseUrl().size());
    }
    const fixtures::ContentBackendProcess& backend_;
    UpdateEntry entry_;
};

// The request log's paths, in order.
inline std::vector<std::string> requestedPaths(const fixtures::ContentBackendProcess& backend) {
    std::vector<std::string> paths;
    for (const std::string& line : backend.requestLog()) {
        Json::Value value;
        std::istringstream in(line);
        in >> value;
        paths.push_back(value["path"].asString());
    }
    return paths;
}

inline std::size_t countOf(const std::vector<std::string>& texts, const std::string& text) {
    std::size_t n = 0;
    for (const std::string& t : texts) n += t == text;
    return n;
}

}  // namespace update_test
