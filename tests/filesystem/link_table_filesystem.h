#pragma once
// An in-memory filesystem of folders, files and links, keyed by abstract text, for the path
// resolution algorithms: it lets a case build link chains and cycles that the real status
// query would refuse before the algorithm ever sees them.
#include <map>
#include <string>

#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem::testing {

class link_table_filesystem : public base_filesystem {
public:
    using base_filesystem::absolute_path;

    struct node {
        file_type type;
        std::string target;  // Unixy text of a link's content
    };
    std::map<std::string, node> nodes;  // by abstract text
    path cwd = path::fromUnixyPath("/");

    void folder(const std::string& unixy) { nodes[key(unixy)] = {file_type::directory, {}}; }
    void file(const std::string& unixy) { nodes[key(unixy)] = {file_type::regular, {}}; }
    void link(const std::string& unixy, const std::string& target) { nodes[key(unixy)] = {file_type::symlink, target}; }

    // Does not follow links: a link reports as a folder, which is all the algorithms need
    // to go on to their own walk.
    file_status status(const path& p, std::error_code& ec) const override {
        ec.clear();
        const auto hit = nodes.find(p.toAbstractPath());
        if (hit == nodes.end()) return {file_type::not_found, perms_unknown};
        return {hit->second.type == file_type::symlink ? file_type::directory : hit->second.type, 0};
    }
    file_status symlink_status(const path& p, std::error_code& ec) const override {
        ec.clear();
        const auto hit = nodes.find(p.toAbstractPath());
        if (hit == nodes.end()) return {file_type::not_found, perms_unknown};
        return {hit->second.type, 0};
    }
    path read_symlink(const path& p, std::error_code& ec) const override {
        const auto hit = nodes.find(p.toAbstractPath());
        if (hit == nodes.end() || hit->second.type != file_type::symlink) {
            ec = std::make_error_code(std::errc::invalid_argument);
            return {};
        }
        ec.clear();
        return path::fromUnixyPath(hit->second.target);
    }
    path absolute_path(const path& p, std::error_code& ec) const override {
        ec.clear();
        return cwd / p;
    }

private:
    static std::string key(const std::string& unixy) { return path::fromUnixyPath(unixy).toAbstractPath(); }
};

}  // namespace kelmor::filesystem::testing
