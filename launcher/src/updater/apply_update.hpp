#pragma once
// Applying a verified update archive to an install folder: every allowed member is read first, every
// file to be overwritten or deleted is backed up into the rollback folder with the journal, then the new
// files are written, stale shader files deleted and the rollback folder marked complete.

#include <optional>
#include <string>

#include "common/error.hpp"
#include "platform/file.hpp"
#include "updater/running_program.hpp"
#include "updater/update_files.hpp"

namespace updater {

inline constexpr std::uint64_t largest_update_member = largest_update_file;

struct AppliedUpdate {
    std::optional<std::string> launcher_bytes;  // the archive's sorvane-launcher.exe
    bool runtime_replaced = false;              // the archive carried sorvane.exe
};

// The caller holds the install lock file, has verified the archive and refused the update during a run.
// `archive` is closed before the function returns. Without a launcher in the archive, the journal's
// launcher digest is that of `program`'s executable.
common::Result<AppliedUpdate> apply_update_archive(platform::File archive, const std::string& install_folder,
                                                   const RunningProgram& program);

}  // namespace updater
