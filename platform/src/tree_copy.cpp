#include "platform/tree_copy.hpp"

#include <fmt/format.h>

#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

namespace {

common::Result<std::uint64_t> copy_below(const std::string& from, const std::string& to, const SkipName& skip) {
    if (auto made = create_folders(to); !made)
        return common::fail_with_context(std::move(made.error()), fmt::format("Creating directory {}", to));
    auto entries = list_folder(from);
    if (!entries)
        return common::fail_with_context(std::move(entries.error()), fmt::format("Reading directory {}", from));
    std::uint64_t count = 0;
    for (const auto& entry : *entries) {
        if (skip && skip(entry.name)) continue;
        const std::string source = join(from, entry.name);
        const std::string target = join(to, entry.name);
        if (entry.type == FileType::folder) {
            auto below = copy_below(source, target, skip);
            if (!below) return below;
            count += *below;
            continue;
        }
        if (auto copied = copy_file_replace(source, target); !copied)
            return common::fail_with_context(std::move(copied.error()),
                                             fmt::format("Copying {} to {}", source, target));
        ++count;
    }
    return count;
}

}  // namespace

common::Result<std::uint64_t> copy_tree(const std::string& from, const std::string& to, const SkipName& skip) {
    // Where either folder really is cannot be told, the target may lie inside the source: no copy then.
    auto source = resolve_existing_part(from);
    if (!source) return common::fail_with_context(std::move(source.error()), fmt::format("Resolving {}", from));
    auto target = resolve_existing_part(to);
    if (!target) return common::fail_with_context(std::move(target.error()), fmt::format("Resolving {}", to));
    if (is_same_or_below(*source, *target)) return common::fail(fmt::format("Copying {} into itself ({})", from, to));
    return copy_below(from, to, skip);
}

}  // namespace platform
