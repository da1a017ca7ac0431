#pragma once
// One lock per mods folder, shared between processes: the launcher and sorvane-mods may change the same
// folder at the same time, and every operation that changes it holds the lock for its whole run, so the
// checks it makes still hold when it moves a file. The lock lives in D/.sorvane-mods.lock, which is never a
// mod (its name has no mod extension) and is left in place.
//
// Once the lock is held, temporary files that an interrupted operation left in D more than a minute ago
// are removed: the library's own names only (kTempFilePrefix and six letters or digits).

#include <chrono>
#include <string>
#include <string_view>

#include "lib/mod_error.hpp"
#include "platform/fs.hpp"

namespace modman {

inline constexpr std::string_view kFolderLockFile = ".sorvane-mods.lock";
inline constexpr std::string_view kFolderBusyMessage = "Another program is changing the mods folder; try again";
// How long an operation waits for another program to finish with the folder.
inline constexpr std::chrono::milliseconds kFolderLockWait{5000};
// A temporary file older than this belongs to an operation that stopped without cleaning up.
inline constexpr std::chrono::seconds kStaleTempAge{60};

// Takes the folder's lock, waiting up to kFolderLockWait (then kFolderBusyMessage, kind Other). With
// `create`, a missing D is created first (for operations that are about to write into it); without, a
// missing D gives a lock that holds nothing, since there is nothing in it to change.
ModResult<platform::ExclusiveFileLock> lock_mods_folder(const std::string& mods_dir, bool create);

// True for a name of the library's own temporary files (see above).
bool is_temp_file_name(std::string_view name);
// Removes those of D's temporary files whose last change is older than kStaleTempAge; errors are dropped.
void remove_stale_temp_files(const std::string& mods_dir);

}  // namespace modman
