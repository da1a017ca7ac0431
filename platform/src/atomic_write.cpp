#include "platform/atomic_write.hpp"

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/temp_file.hpp"

namespace platform {

common::Result<> write_atomic(const std::string& target, std::string_view bytes, std::string_view temp_prefix) {
    // Refused before the folder or a temporary file is touched.
    if (auto r = check_os_path(target); !r) return r;
    auto folder = parent(target);
    if (!folder || folder->empty()) return common::fail("Destination has no parent directory");

    if (auto r = create_folders(*folder); !r) return common::add_context(r, fmt::format("Creating {}", *folder));

    // Deleted when dropped until it is renamed into place.
    auto temp = ScratchFile::create_bare(*folder, temp_prefix);
    if (!temp) return std::unexpected(temp.error());

    if (auto r = temp->file().write_all(bytes); !r) return r;
    if (auto r = temp->file().flush_to_disk(); !r) return r;
    if (auto r = rename_replace(temp->path(), target); !r)
        return std::unexpected(common::with_context(r.error(), fmt::format("Replacing {}", target)));
    temp->keep();
    if (auto r = temp->file().close(); !r) return r;
    return {};
}

}  // namespace platform
