#include "updater/launcher_swap.hpp"

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "updater/update_files.hpp"

namespace updater {

using common::Result;

std::string append_path_suffix(const std::string& path, std::string_view suffix) { return path + std::string(suffix); }

Result<AppliedUpdate> replace_running_launcher(const std::string& exe, AppliedUpdate update) {
    if (!update.launcher_bytes) return update;
    auto folder = platform::parent(exe);
    if (!folder) return common::fail("Current launcher path has no parent directory");
    const std::string staged = append_path_suffix(exe, ".new");
    const std::string previous = append_path_suffix(exe, ".old");

    {
        // A leftover staging file of an earlier failed swap is replaced; a folder of that name is not.
        auto created = file_operation("stage launcher");
        if (created && platform::is_file(staged)) created = platform::remove_file(staged);
        if (!created) return common::fail_with_context(std::move(created.error()), fmt::format("Staging {}", staged));
        auto file = platform::File::create_new(staged);
        if (!file) return common::fail_with_context(std::move(file.error()), fmt::format("Staging {}", staged));
        auto written = file_operation("write staged launcher");
        if (written) written = file->write_all(*update.launcher_bytes);
        if (!written) return common::fail_with_context(std::move(written.error()), fmt::format("Writing {}", staged));
        auto flushed = file_operation("flush staged launcher");
        if (flushed) flushed = file->flush_to_disk();
        if (!flushed) return common::fail(std::move(flushed.error()));
        if (auto closed = file->close(); !closed) return common::fail(std::move(closed.error()));
        if (auto r = platform::set_executable(staged); !r) return common::fail(std::move(r.error()));
    }

    if (platform::exists(previous) && file_operation("remove old copy")) (void)platform::remove_file(previous);

    const std::string backing_up = fmt::format("Backing up running launcher in {} before replacement", *folder);
    if (platform::running_executable_can_be_replaced()) {
        // The running executable is kept as <exe>.old by a copy, and the staged file then replaces <exe> in
        // one rename: there is no moment without a launcher under the usual name.
        auto kept = file_operation("keep running launcher");
        if (kept) kept = platform::copy_file_new(exe, previous);
        if (kept) kept = platform::set_executable(previous);  // it may have to take the usual name again
        if (!kept) return common::fail_with_context(std::move(kept.error()), backing_up);

        auto installed = file_operation("install staged launcher");
        if (installed) installed = platform::rename_replace(staged, exe);
        if (!installed) {
            // Copies that stay are stale ones, which the next start removes.
            if (file_operation("remove launcher copies")) {
                (void)platform::remove_file(previous);
                (void)platform::remove_file(staged);
            }
            return common::fail_with_context(std::move(installed.error()), fmt::format("Installing updated {}", exe));
        }
    } else {
        // The running image can be neither written, replaced nor deleted, but it can be renamed: it moves
        // aside to <exe>.old, and the staged file takes the usual name.
        auto kept = file_operation("keep running launcher");
        if (kept) kept = platform::rename_replace(exe, previous);
        if (!kept) return common::fail_with_context(std::move(kept.error()), backing_up);

        auto installed = file_operation("install staged launcher");
        if (installed) installed = platform::rename_replace(staged, exe);
        if (!installed) {
            (void)platform::rename_replace(previous, exe);
            if (file_operation("remove launcher copies")) (void)platform::remove_file(staged);
            return common::fail_with_context(std::move(installed.error()), fmt::format("Installing updated {}", exe));
        }
    }
    if (auto r = platform::flush_folder(*folder); !r) return common::fail(std::move(r.error()));
    return update;
}

Result<> remove_stale_launcher_copies(const RunningProgram& program) {
    auto exe = program.executable_path();
    if (!exe) return common::fail(std::move(exe.error()));
    for (auto suffix : {".old", ".new"}) {
        std::string copy = append_path_suffix(*exe, suffix);
        auto info = platform::lstat(copy);
        if (info && info->type == platform::FileType::file && file_operation("remove stale launcher copy"))
            (void)platform::remove_file(copy);
    }
    return {};
}

Result<> remove_stale_launcher_copies() { return remove_stale_launcher_copies(ThisProgram()); }

}  // namespace updater
