#include "platform/atomic_write.hpp"

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

common::Result<> write_atomic(const std::string& target, std::string_view bytes) {
    // Refused before the folder or a temporary file is touched.
    if (auto r = check_os_path(target); !r) return r;
    auto folder = parent(target);
    if (!folder || folder->empty()) return common::fail("Destination has no parent directory");

    if (auto r = create_folders(*folder); !r) return common::add_context(r, fmt::format("Creating {}", *folder));

    auto temp = create_temp_file(*folder, ".tmp");
    if (!temp) return std::unexpected(temp.error());

    auto discard = [&](common::Error e) -> common::Result<> {
        (void)temp->file.close();
        (void)remove_file(temp->path);
        return std::unexpected(std::move(e));
    };

    if (auto r = temp->file.write_all(bytes); !r) return discard(r.error());
    if (auto r = temp->file.flush_to_disk(); !r) return discard(r.error());
    if (auto r = rename_replace(temp->path, target); !r)
        return discard(common::with_context(r.error(), fmt::format("Replacing {}", target)));
    if (auto r = temp->file.close(); !r) return std::unexpected(r.error());
    return {};
}

}  // namespace platform
