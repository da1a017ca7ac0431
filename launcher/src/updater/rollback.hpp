#pragma once
// The end of a rollback folder's life: roll the journal back (last entry first) or commit the update,
// then retire the folder; the install lock file shared between processes; and the recovery at start-up.

#include <optional>
#include <string>

#include "common/error.hpp"
#include "platform/fs.hpp"
#include "updater/running_program.hpp"

namespace updater {

// Opens `<install folder>/.sorvane-install.lock` (created when missing) and locks it at once or fails:
// "Another SORVANE installation is running" with the refusal as cause; a file that cannot be opened is
// the bare system error. The lock lasts while the returned value lives.
common::Result<platform::ExclusiveFileLock> lock_install_folder(const std::string& install_folder);

// Without a rollback folder: nothing. Commits when `running_launcher` is given, `complete` is a file and
// the running launcher's digest equals the journal's; otherwise restores every journal entry (a new file's
// folders go with it as far as they are empty). The update writer's temporary files beside the journal's
// targets go first. Then the folder is retired. The caller holds the install lock file.
common::Result<> roll_back_update(const std::string& install_folder,
                                  const std::optional<std::string>& running_launcher);

// At start-up: the rollback folder beside the running executable, when there is one, is committed or
// rolled back under the install lock file. The temporary folders and files that an update which ended in
// the middle left in that folder (the download among them) are removed under the lock as well; when
// another process holds it and there is no rollback folder, they stay for a later start.
common::Result<> recover_interrupted_update(const RunningProgram& program);
common::Result<> recover_interrupted_update();

}  // namespace updater
