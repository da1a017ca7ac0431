#pragma once
// The files of an update: which archive members an update may carry and where they go, the file writer
// of updates, and the test hook that every changing file operation of an update asks first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "platform/path.hpp"

namespace updater {

inline constexpr std::string_view rollback_folder_name = ".sorvane-rollback";
inline constexpr std::string_view backup_folder_prefix = ".sorvane-backup-";
inline constexpr std::string_view done_folder_prefix = ".sorvane-done-";
inline constexpr std::string_view install_lock_name = ".sorvane-install.lock";
// The update's temporary files, each followed by 6 random letters and digits: the writer's beside each
// target, and the downloaded archive in the install folder. Names no one else would choose, so that what
// an ended process left behind can be told apart from every other file.
inline constexpr std::string_view update_temp_prefix = ".sorvane-tmp-";
inline constexpr std::string_view download_temp_prefix = ".sorvane-download-";
inline constexpr std::string_view journal_name = "index.json";
inline constexpr std::string_view complete_marker_name = "complete";
inline constexpr std::string_view runtime_exe_name = "sorvane.exe";
inline constexpr std::string_view launcher_exe_name = "sorvane-launcher.exe";
inline constexpr std::string_view shader_folder_name = "shader-replace";

// The largest file an update reads or writes: an archive member, a backup, the launcher it hashes.
inline constexpr std::uint64_t largest_update_file = 134'217'728;

// A path inside the install folder as its components. The backslash-joined text is only the journal's
// and the messages' form of it.
using UpdatePath = std::vector<std::string>;

// "docs\guide.md"
std::string update_path_text(const UpdatePath& path);
// The install folder joined with every component.
std::string update_target(const std::string& install_folder, const UpdatePath& path);

// The allow-list and path check of archive member names and journal paths: backslashes count as "/",
// leading "./" go, the name is split by Windows rules (empty and inner "." components dropped); a drive
// or network prefix, a root, a leading ".", a "..", or a name ending in a separator gives none, and so does
// anything outside the five files at the top and the four folders. A component that does not name itself
// under the file-name rules (the host's, unless given: a trailing dot or blank, a stream, a device name on
// Windows) is refused too.
std::optional<UpdatePath> sanitize_update_path(std::string_view name);
std::optional<UpdatePath> sanitize_update_path(std::string_view name, const platform::NameRules& rules);

// The components of a stored journal path as Windows reads them: "/" and "\" separate alike, empty
// components and "." after the first do not count.
UpdatePath stored_path_components(std::string_view text);

// Writes a whole file through ".sorvane-tmp-" + 6 random characters beside it, flushed, then renamed over the
// target; when that rename fails, the target is deleted and the rename tried once more. Missing folders
// are created. Errors: "Missing destination parent directory", "Creating folder {}", "Creating temp file
// in {}", "Writing {}", "Could not replace {} — close SORVANE / the game before updating",
// "Replacing {}: {}".
common::Result<> write_update_file(const std::string& target, std::string_view bytes);
// The same, leaving the flush of the target's folder entry to a caller that writes many files into one
// folder and flushes each folder once before anything relies on them.
enum class FolderFlush { now, by_caller };
common::Result<> write_update_file(const std::string& target, std::string_view bytes, FolderFlush folder);

// The SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// Test hook: asked before every changing file operation of downloading, applying, swapping, rolling back
// and recovering an update, with a short name of the operation. A failure is taken as that operation's failure. The
// launcher never sets it.
using FileOperationHook = std::function<common::Result<>(std::string_view operation)>;
void set_file_operation_hook(FileOperationHook hook);
// Asks the hook, when one is set.
common::Result<> file_operation(std::string_view operation);

// Whether `folder` directly holds a temporary file of an update (either prefix above, then 6 letters and
// digits); a folder that cannot be listed holds none.
bool has_update_temp_files(const std::string& folder);
// Those files, removed: what a process that ended in the middle of a write or a download left behind. The
// caller holds the install lock file, under which alone such files are made. Errors are dropped.
void remove_update_temp_files(const std::string& folder);

}  // namespace updater
