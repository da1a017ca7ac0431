#pragma once
// Replacing the running launcher executable with the update's one, and removing the side copies
// `<exe>.new` and `<exe>.old` at the next start.

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "updater/apply_update.hpp"
#include "updater/running_program.hpp"

namespace updater {

// The path's text followed by the suffix ("sorvane-launcher.exe" + ".old").
std::string append_path_suffix(const std::string& path, std::string_view suffix);

// Without launcher bytes: nothing. Otherwise stages them as <exe>.new (flushed), keeps the running
// executable as <exe>.old (a copy; on Windows, where the running image cannot be replaced, the file itself
// moved aside) and moves the staged file over <exe>. Errors: "Current launcher path has no
// parent directory", "Staging {}", "Writing {}", "Backing up running launcher in {} before replacement",
// "Installing updated {}". The caller holds the install lock file.
common::Result<AppliedUpdate> replace_running_launcher(const std::string& running_launcher, AppliedUpdate update);

// Deletes <exe>.old and <exe>.new when each is a file; only failing to find the executable is reported.
common::Result<> remove_stale_launcher_copies(const RunningProgram& program);
common::Result<> remove_stale_launcher_copies();

}  // namespace updater
