// Generated release trees of a few hundred entries with executable bits and links, and the
// exact comparison of a folder with one. Two versions of one tree differ in every way an
// update can: changed, added and removed files, a removed folder, executable bits switched,
// links retargeted, a file that becomes a link and a link that becomes a file, and contents
// large and repetitive enough to travel as LZMA.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kelmor_test {

struct TreeItem {
    std::string content;  // the link's target for a link
    bool executable = false;
    bool link = false;
    bool operator==(const TreeItem&) const = default;
};

using ItemTree = std::map<std::string, TreeItem>;

inline std::string generatedContent(int index, int revision) {
    std::string text = "file " + std::to_string(index) + " revision " + std::to_string(revision) + "\n";
    // Every seventh file is large and repetitive, so the release offers it as LZMA.
    if (index % 7 == 0) {
        std::string big;
        while (big.size() < 20000) big += text;
        return big;
    }
    return text;
}

inline std::string generatedFolder(int index) {
    return "d" + std::to_string(index % 12) + "/s" + std::to_string(index % 5) + "/";
}

// Release "A" (second = false) or "B" (second = true) of `files` numbered files.
inline ItemTree generatedTree(int files, bool second) {
    ItemTree tree;
    for (int i = 0; i < files; ++i) {
        if (second && (i % 6 == 0 || i % 12 == 11)) continue;  // removed, and the whole of d11
        const bool changed = second && i % 4 == 1;
        const bool executable = (i % 11 == 3) != (second && i % 9 == 2);
        tree[generatedFolder(i) + "f" + std::to_string(i) + ".dat"] = {generatedContent(i, changed ? 2 : 1),
                                                                       executable, false};
    }
    if (second) {
        for (int i = files; i < files + files / 6; ++i)
            tree["new" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".dat"] = {generatedContent(i, 1), i % 2 == 0,
                                                                                        false};
    }
    for (int j = 1; j < 12; ++j) {
        if (second && j % 4 == 0) continue;
        const int target = second && j % 3 == 0 ? j + 12 : j;
        tree["links/l" + std::to_string(j)] = {"../" + generatedFolder(target) + "f" + std::to_string(target) + ".dat",
                                               false, true};
    }
    tree["swap/x"] = second ? TreeItem{"../links", false, true} : TreeItem{"plain x\n", false, false};
    tree["swap/y"] = second ? TreeItem{"plain y\n", true, false} : TreeItem{"../links/l1", false, true};
    return tree;
}

inline void writeItems(const std::filesystem::path& root, const ItemTree& tree) {
    namespace fs = std::filesystem;
    fs::create_directories(root);
    for (const auto& [relative, item] : tree) {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        if (item.link) {
            fs::create_symlink(item.content, file);
            continue;
        }
        std::ofstream(file, std::ios::binary) << item.content;
        fs::permissions(file, item.executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Everything in `root` but its version file, and the folders that hold nothing.
inline ItemTree readItems(const std::filesystem::path& root, std::string& problems) {
    namespace fs = std::filesystem;
    ItemTree found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (relative == ".version") continue;
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            found[relative] = {fs::read_symlink(it->path()).string(), false, true};
        } else if (fs::is_regular_file(status)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            found[relative] = {text.str(), (status.permissions() & fs::perms::owner_exec) != fs::perms::none, false};
        } else if (fs::is_directory(status)) {
            if (fs::is_empty(it->path())) problems += " empty folder " + relative;
        } else {
            problems += " odd entry " + relative;
        }
    }
    if (ec) problems += " " + ec.message();
    return found;
}

// True when `root` holds exactly `tree`: no entry missing, none extra, none different.
inline ::testing::AssertionResult holdsItems(const std::filesystem::path& root, const ItemTree& tree) {
    std::string problems;
    const ItemTree found = readItems(root, problems);
    for (const auto& [name, item] : tree) {
        const auto it = found.find(name);
        if (it == found.end()) problems += " missing " + name;
        else if (!(it->second == item)) problems += " differs " + name;
    }
    for (const auto& [name, item] : found)
        if (!tree.count(name)) problems += " extra " + name;
    if (problems.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << root << ":" << problems.substr(0, 2000);
}

}  // namespace kelmor_test
