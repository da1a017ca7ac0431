#pragma once
// install_update: the latest release's checksum file and archive, verified, applied with the journal,
// the running launcher swapped, everything rolled back on failure, then the new launcher started and
// the application asked to end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"
#include "common/locks.hpp"
#include "platform/file.hpp"
#include "platform/temp_file.hpp"
#include "updater/apply_update.hpp"
#include "updater/release_check.hpp"
#include "updater/running_program.hpp"

namespace updater {

inline constexpr std::uint64_t archive_size_limit = 268'435'456;
// The request timeout of the update's downloads, in seconds: for each reply's head, each read of the
// archive, and reading the whole checksum file.
inline constexpr int install_timeout_seconds = 300;
// The checksum file is read whole; a real one holds a few lines.
inline constexpr std::uint64_t checksum_file_limit = 1'048'576;

struct UpdateProgress {
    std::string stage;  // checking, downloading, verifying, installing, restarting
    std::string message;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> total;
};
common::json::Value update_progress_json(const UpdateProgress& progress);
// Sends one `update-progress` event; a failure to send is the sink's own to drop.
using UpdateProgressSink = std::function<void(const UpdateProgress&)>;

// The first line of a checksum file that names sorvane-win64.zip (also as the last component of a
// path, without regard to ASCII case, after leading "*") with 64 hexadecimal digits: those, in lower case.
std::optional<std::string> find_archive_digest(std::string_view text);

struct UpdateContext {
    RunningProgram& program;
    UpdateProgressSink progress;
    std::string data_dir;  // the launcher data folder, for the configuration migration
    UpdaterNetwork network;
};

// The whole update; on success the new launcher has been started and the exit requested.
common::Result<UpdateInfo> download_and_install_update(const UpdateContext& context, const std::string& keln_exe);

// The archive's body received into the download's temporary file (".sorvane-download-" + 6 characters)
// in the install folder, else in the system's temporary folder, hashed on the way and rewound; `progress`
// hears the bytes received at most once per 100 ms. The caller holds the install lock file of the install
// folder from before this call until the file is gone. Errors: "Creating temporary download file",
// "Reading update archive", "Update archive exceeded size limit", "Writing update archive", the rewind's
// own.
struct ReceivedArchive {
    platform::ScratchFile file;
    std::uint64_t bytes = 0;
    std::string digest;  // SHA-256, lower-case
};
common::Result<ReceivedArchive> receive_update_archive(platform::Reader& body, const std::string& install_folder,
                                                       const std::function<void(std::uint64_t)>& progress);

// The protected part, under the install lock file the caller holds: the verified archive reopened, the
// rollback folder test, apply, swap and — when the new launcher must also stand in the install folder —
// its copy there; every failure rolls back. The archive's temporary file is deleted before it returns.
// Returns the applied update and the relaunch target.
struct InstalledUpdate {
    AppliedUpdate applied;
    std::string relaunch_target;
};
common::Result<InstalledUpdate> install_verified_archive(const RunningProgram& program,
                                                         const std::string& running_launcher, ReceivedArchive archive,
                                                         const std::string& install_folder);

// The command's job: install_lock tried (held or broken: "Another installation or update is already in
// progress"), a run refused ("Stop SORVANE before installing an update"), then the update.
struct InstallGuards {
    common::DataLessLock& install_lock;
    std::function<bool()> run_active;
};
common::Result<UpdateInfo> install_update(const InstallGuards& guards, const UpdateContext& context,
                                          const std::string& keln_exe);

}  // namespace updater
