#pragma once
// Importing the saves of one data folder into the configured data folder. The saves already there are kept
// in a dated backup folder beside them; backups are never removed.

#include <cstdint>
#include <string>

#include "common/error.hpp"

namespace saves {

// "saves-backup-{unix seconds}", with "-1", "-2", ... after it when that name is taken.
std::string saves_backup_name(std::int64_t now_unix, unsigned counter);

// Copies <source>/7952987A/saves into <data_dir>/7952987A/saves. The copy is made in a temporary folder
// beside the target first; only when it is complete are the old saves moved to the backup folder and the
// copy moved into their place, so a failure leaves the old saves where they were. The whole import holds
// the lock file <data_dir>/7952987A/.sorvane-saves-import.lock (made when missing, never removed), under
// which the temporary folders that imports ended by a crash left there are removed first.
// Replies "Imported {n} save files.", plus " Your previous SORVANE saves were kept in {backup}." when there
// were saves. Errors: "No saves in {source}"; the refusal of two saves folders of which one holds the other;
// the system's own text when <data_dir>/7952987A cannot be made; "Examining {target}: ..." when the target
// cannot be looked at; "Another SORVANE is importing saves into {data_dir}; try again when it has finished"
// when another process holds the lock file, "Opening {lock file}: ..." when it cannot be opened; "Copying
// the saves: ..."; "Backing up {target}: ..."; "Moving the copied saves into {target}: ...".
common::Result<std::string> import_saves(const std::string& source, const std::string& data_dir, std::int64_t now_unix);

}  // namespace saves
