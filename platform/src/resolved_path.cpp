#include <vector>

#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

common::Result<std::string> resolve_existing_part(const std::string& path) {
    auto absolute = absolute_path(path);
    if (!absolute) return absolute;
    // Up through the ancestors, one copy of the path shortened in place; the components put aside are
    // the rest of the absolute path after the level that resolves.
    std::string current = *absolute;
    for (;;) {
        auto resolved = canonical(current);
        if (resolved) {
            std::string out = std::move(*resolved);
            std::string_view aside = std::string_view(*absolute).substr(current.size());
            std::size_t start = 0;
            while (start < aside.size()) {
                while (start < aside.size() && is_separator(aside[start])) ++start;
                std::size_t end = start;
                while (end < aside.size() && !is_separator(aside[end])) ++end;
                if (end > start) {
                    if (!out.empty() && !is_separator(out.back())) out += separator();
                    out.append(aside.substr(start, end - start));
                }
                start = end;
            }
            return out;
        }
        const auto kind = resolved.error().kind;
        if (kind != common::ErrorKind::not_found && kind != common::ErrorKind::not_a_directory)
            return std::unexpected(std::move(resolved.error()));
        auto up = parent_length(current);
        if (file_name(current).empty() || !up || *up == 0 || *up >= current.size()) return *absolute;
        current.resize(*up);
    }
}

}  // namespace platform
