#include <vector>

#include "platform/absolute_path.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

common::Result<std::string> resolve_existing_part(const std::string& path) {
    auto absolute = absolute_path(path);
    if (!absolute) return absolute;
    std::vector<std::string> aside;
    std::string current = *absolute;
    for (;;) {
        auto resolved = canonical(current);
        if (resolved) {
            std::string out = *resolved;
            for (auto it = aside.rbegin(); it != aside.rend(); ++it) out = join(out, *it);
            return out;
        }
        const auto kind = resolved.error().kind;
        if (kind != common::ErrorKind::not_found && kind != common::ErrorKind::not_a_directory)
            return std::unexpected(std::move(resolved.error()));
        auto name = file_name(current);
        auto up = parent(current);
        if (name.empty() || !up || up->empty()) return *absolute;
        aside.push_back(name);
        current = *up;
    }
}

}  // namespace platform
