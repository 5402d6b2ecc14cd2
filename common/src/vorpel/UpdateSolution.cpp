#include "common/src/vorpel/UpdateSolution.h"

#include "common/src/vorpel/PathSortKeys.h"

#include <string_view>
#include <unordered_map>

namespace vorpel {

const std::string hash_of_empty_string = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

download_operation::download_operation(const file_entry& file, const source_entry& source,
                                       const kelmor::filesystem::path& target)
    : compression(source.compression),
      sha1(file.sha1),
      source_sha1(source.sha1),
      url(source.url),
      size(source.size),
      target(target) {}

namespace {

using detail::count_order;
using detail::sorted_paths;
using kelmor::filesystem::path;

constexpr std::uint64_t fixed_step_weight = 4096;

const path& keyOf(const path& p) { return p; }
template <class Value>
const path& keyOf(const std::pair<const path, Value>& entry) {
    return entry.first;
}

// Both containers are in their own (`fast_path_compare`) order, so one merge pass finds the
// paths only in a, only in b and in both, without a lookup.
template <class A, class B, class OnlyInA, class OnlyInB, class InBoth>
void split_by_presence(const A& a, const B& b, OnlyInA onlyInA, OnlyInB onlyInB, InBoth inBoth) {
    const kelmor::filesystem::fast_path_compare less;
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() && ib != b.end()) {
        if (less(keyOf(*ia), keyOf(*ib))) {
            onlyInA(*ia++);
        } else if (less(keyOf(*ib), keyOf(*ia))) {
            onlyInB(*ib++);
        } else {
            inBoth(*ia++, *ib++);
        }
    }
    for (; ia != a.end(); ++ia) onlyInA(*ia);
    for (; ib != b.end(); ++ib) onlyInB(*ib);
}

// The first source the updater can fetch: a download, raw or LZMA. Sources of an unknown
// compression are passed over, whatever their size.
const source_entry* fetchableSource(const release::source_set& sources) {
    for (const source_entry& source : sources) {
        const bool fetchable = source.compression == CompressionType::Raw || source.compression == CompressionType::Lzma;
        if (source.kind == download_source_kind && fetchable) return &source;
    }
    return nullptr;
}

// Where the content of each SHA-1 is fetched from. Files come in path order, so their contents
// come in random order: when many are needed, one walk of the target's sources into a hash table
// beats a tree lookup (a cache miss per level) for each.
class source_lookup {
public:
    source_lookup(const release& target, std::size_t contentsNeeded) : target_(target) {
        if (contentsNeeded * 4 < target.sources.size()) return;
        table_.max_load_factor(1.0f);
        table_.reserve(target.sources.size());
        for (const auto& [sha1, sources] : target.sources) table_.emplace(sha1, fetchableSource(sources));
        tabled_ = true;
    }

    const source_entry* find(const std::string& sha1) const {
        if (tabled_) {
            const auto found = table_.find(sha1);
            return found == table_.end() ? nullptr : found->second;
        }
        const auto found = target_.sources.find(sha1);
        return found == target_.sources.end() ? nullptr : fetchableSource(found->second);
    }

private:
    const release& target_;
    bool tabled_ = false;
    std::unordered_map<std::string_view, const source_entry*> table_;
};

class plan_builder {
public:
    plan_builder(const path& staging, const release& target, std::size_t contents)
        : staging_(staging), sources_(target, contents) {
        scheduled_.max_load_factor(1.0f);
        scheduled_.reserve(contents);
    }

    void add(UpdateOperationType type, const path& destination) {
        plan.operations.push_back(update_operation{type, path(), destination, false, fixed_step_weight});
    }

    void addLink(const path& link, const path& linkTarget) {
        plan.operations.push_back(
            update_operation{UpdateOperationType::Mklink, link, linkTarget, false, fixed_step_weight});
    }

    void addPermissions(const path& file, const file_entry& entry) {
        plan.operations.push_back(
            update_operation{UpdateOperationType::SetPermissions, path(), file, entry.executable, fixed_step_weight});
    }

    // Produces one file from its staged content, scheduling the content's download the first
    // time it is needed. False when the content has no source the updater can fetch.
    bool addContent(const path& file, const file_entry& entry) {
        auto known = scheduled_.find(entry.sha1);
        if (known == scheduled_.end()) {
            const source_entry* source = sources_.find(entry.sha1);
            if (source == nullptr) return false;
            path staged = staging_ / entry.sha1;
            plan.downloads.emplace_back(entry, *source, staged);
            known = scheduled_.emplace(entry.sha1, scheduled_content{source->compression, std::move(staged)}).first;
        }
        const scheduled_content& content = known->second;
        const auto type =
            content.compression == CompressionType::Lzma ? UpdateOperationType::Decompress : UpdateOperationType::CopyFile;
        plan.operations.push_back(update_operation{type, content.staged, file, entry.executable, entry.size});
        return true;
    }

    update_solution plan;

private:
    const path& staging_;
    const source_lookup sources_;
    struct scheduled_content {
        CompressionType compression;
        path staged;
    };
    // Content SHA-1 (a view of the text inside the target) to what was scheduled for it.
    std::unordered_map<std::string_view, scheduled_content> scheduled_;
};

update_solution invalidPlan() {
    update_solution plan;
    plan.valid = false;
    return plan;
}

}  // namespace

update_solution computeUpdateSolution(const path& staging, const release& current, const release& target) {
    if (!current.valid || !target.valid) return invalidPlan();

    sorted_paths<const void*> deletions;
    sorted_paths<const file_entry*> creations;
    sorted_paths<const file_entry*> permissions;
    const auto remove = [&deletions](const auto& entry) { deletions.add(keyOf(entry), nullptr); };

    split_by_presence(
        current.files, target.files, remove, [&creations](const auto& added) { creations.add(added.first, &added.second); },
        [&](const auto& before, const auto& after) {
            if (before.second.sha1 != after.second.sha1) {
                deletions.add(before.first, nullptr);
                creations.add(after.first, &after.second);
            } else if (before.second.executable != after.second.executable) {
                permissions.add(after.first, &after.second);
            }
        });

    sorted_paths<const path*> linkCreations;
    split_by_presence(
        current.links, target.links, remove,
        [&linkCreations](const auto& added) { linkCreations.add(added.first, &added.second); },
        [&](const auto& before, const auto& after) {
            if (before.second.compare(after.second) != 0) {
                deletions.add(before.first, nullptr);
                linkCreations.add(after.first, &after.second);
            }
        });

    sorted_paths<const void*> removals(count_order::more_first);
    sorted_paths<const void*> makings(count_order::fewer_first);
    split_by_presence(
        current.directories, target.directories, [&removals](const path& folder) { removals.add(folder, nullptr); },
        [&makings](const path& folder) { makings.add(folder, nullptr); }, [](const path&, const path&) {});

    plan_builder builder(staging, target, creations.size());
    builder.plan.operations.reserve(deletions.size() + removals.size() + makings.size() + creations.size() +
                                    linkCreations.size() + permissions.size());
    for (const auto& item : deletions.sorted()) builder.add(UpdateOperationType::DeleteFile, *item.path);
    for (const auto& item : removals.sorted()) builder.add(UpdateOperationType::Rmdir, *item.path);
    for (const auto& item : makings.sorted()) builder.add(UpdateOperationType::Mkdir, *item.path);
    for (const auto& item : creations.sorted()) {
        // A copy from a staged file that no download fills would only fail later, half applied.
        if (!builder.addContent(*item.path, *item.payload)) return invalidPlan();
    }
    for (const auto& item : linkCreations.sorted()) builder.addLink(*item.path, *item.payload);
    for (const auto& item : permissions.sorted()) builder.addPermissions(*item.path, *item.payload);
    return std::move(builder.plan);
}

}  // namespace vorpel
