/*
 * Carries out the launcher's runtime commands: report the status, install packages from the
 * network, and import files the user picked. install_runtimes and import_runtime share one frame:
 * pass the guards, do the work, then return a fresh status list, with the install lock held
 * throughout. The work itself sits in install_runtime_packages and import_runtime_files, which
 * take the runtime folder directly and do no locking, so their caller must already hold the lock.
 * runtime_status only reads and takes no guards.
 */
#include "runtimes/runtime_commands.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/zip.hpp"
#include "runtimes/staging.hpp"
#include "runtimes/status.hpp"
#include "settings/path_checks.hpp"

namespace runtimes {

namespace {

using common::json::Value;
using Attempt = common::DataLessLock::Attempt;

// Guards 1 to 4; on success `held` keeps install_lock until the caller's work has ended.
common::Result<std::string> pass_install_guards(const InstallGuards& guards, const std::string& keln_exe,
                                                std::optional<Attempt>& held) {
    // Does not queue behind a running installation: a lock that is taken makes the command fail at
    // once.
    held.emplace(guards.install_lock.try_lock());
    if (!held->ok()) {
        held.reset();  // a broken lock is released again and counts as taken
        return common::fail("An installation is already in progress");
    }
    // Asked only after the lock is held. Starting a run needs install_lock too, so no run can
    // begin between this check and the end of the caller's work.
    if (guards.run_active()) return common::fail("Stop the current KELN operation before installing runtimes");
    return runtime_folder_of(keln_exe);
}

// Joins with line breaks between the entries and none at the end, so two failures read as "A: x",
// a break, "B: y".
std::string error_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// The picked file's name for messages.
std::string picked_name(const std::string& path) { return common::utf8_lossy(platform::file_name(path)); }

// Stages the files of a picked archive, or fails with the reason it is not the package's archive.
common::Result<std::vector<StagedFile>> stage_picked_archive(platform::File& picked, const std::string& digest,
                                                             const std::string& folder, const RuntimePackage& package,
                                                             const ArchiveSource& source) {
    // `digest` covers the whole picked file and was computed by the caller. If the catalog has no
    // archive digest, the file goes on to the ZIP reader and its members are judged by their own
    // digests.
    if (source.sha256 && !digest_matches(digest, *source.sha256))
        return common::fail(
            fmt::format("SHA-256 mismatch for the runtime archive. Expected {}, received {}", *source.sha256, digest));
    // Expects `picked` at its start; import_runtime_files rewinds it after hashing.
    auto zip = platform::ZipArchive::open(picked);
    if (!zip) return common::fail_with_context(std::move(zip.error()), "Opening the runtime archive");
    return stage_archive_files(*zip, folder, package.files);
}

}  // namespace

RuntimeSources builtin_sources() { return RuntimeSources{builtin_catalog(), std::nullopt}; }

common::Result<platform::http::Client> make_package_client(const RuntimeSources& sources) {
    platform::http::ClientOptions o;
    o.connect_timeout = std::chrono::seconds(15);
    // Covers a whole request, so it has to leave room for a large archive on a slow line: 900
    // seconds are 15 minutes.
    o.request_timeout = std::chrono::seconds(900);
    o.user_agent = "KELN Launcher/0.1";
    o.allow_target = platform::http::require_https;
    o.test_network = sources.test_network;
    return platform::http::Client::create(std::move(o));
}

// Packages are placed relative to the folder that holds the executable. A path without a parent,
// or with an empty one, is refused, since joining package folders to an empty text would lose that
// anchor.
common::Result<std::string> runtime_folder_of(const std::string& keln_exe) {
    if (auto r = settings::check_path_field("kelnExe", keln_exe); !r) return std::unexpected(r.error());
    auto folder = platform::parent(keln_exe);
    if (!folder || folder->empty()) return common::fail("The KELN executable needs a parent directory");
    return *folder;
}

// An unusable executable path is not an error here. It is passed on as "no folder", so the caller
// still gets a status list to show.
Value runtime_status(const RuntimeSources& sources, const std::string& keln_exe) {
    auto folder = runtime_folder_of(keln_exe);
    return status_list_json(
        collect_runtime_status(*sources.catalog, folder ? std::optional<std::string>(*folder) : std::nullopt));
}

// Treats the two forms of the call differently. With an id, any state but verified leads to an
// install, which also repairs mismatched files, and the first error is returned. Without one, only
// packages in the missing state are installed and errors are collected.
common::Result<> install_runtime_packages(const ProgressSink& progress, const RuntimeSources& sources,
                                          const std::string& runtime_folder, const std::optional<std::string>& id) {
    // One client serves all packages of the call. It is created before the id is looked up, so a
    // failure here is reported ahead of an unknown id.
    auto client = make_package_client(sources);
    if (!client) return std::unexpected(client.error());
    const Catalog& catalog = *sources.catalog;

    if (id) {
        auto package = find_runtime_package(catalog, *id);
        if (!package) return std::unexpected(package.error());
        auto status = runtime_package_status(runtime_folder, **package);
        // Nothing to do: returns success without a download or a progress event.
        if (status.status == RuntimeState::verified) return {};
        return install_runtime_package(progress, *client, runtime_folder, **package, status.missing, status.mismatched);
    }

    std::vector<std::string> failures;
    for (const auto& package : catalog.packages) {
        auto status = runtime_package_status(runtime_folder, package);
        // Leaves alone a package that is present but does not verify; replacing its files takes a
        // call with its id.
        if (status.status != RuntimeState::missing) continue;
        auto r = install_runtime_package(progress, *client, runtime_folder, package, status.missing, status.mismatched);
        // Goes on after a failure so that one unreachable source does not block the other
        // packages. The title in front tells the joined lines apart.
        if (!r) failures.push_back(fmt::format("{}: {}", package.title, r.error().text()));
    }
    if (!failures.empty()) return common::fail(error_lines(failures));
    return {};
}

common::Result<Value> install_runtimes(const RuntimeSources& sources, const InstallGuards& guards,
                                       const ProgressSink& progress, const std::string& keln_exe,
                                       const std::optional<std::string>& id) {
    std::optional<Attempt> held;
    auto folder = pass_install_guards(guards, keln_exe, held);
    if (!folder) return std::unexpected(folder.error());
    // When some packages fail, the error takes the place of the status list, although others may
    // have been installed by then.
    if (auto r = install_runtime_packages(progress, sources, *folder, id); !r) return std::unexpected(r.error());
    // `held` is still alive here, so the status is read before another installation can take the
    // lock.
    return status_list_json(collect_runtime_status(*sources.catalog, *folder));
}

// Recognises picked files by content, not by name: each is hashed and compared with the package's
// file digests first, and only then tried as the package's archive. Files and archives can be
// mixed in one call. Nothing is moved into place until all picks are accepted, so a bad third file
// also keeps the first two from being installed.
common::Result<> import_runtime_files(const ProgressSink& progress, const Catalog& catalog,
                                      const std::string& runtime_folder, const std::string& id,
                                      const std::vector<std::string>& files) {
    auto found = find_runtime_package(catalog, id);
    if (!found) return std::unexpected(found.error());
    const RuntimePackage& package = **found;
    if (files.empty()) return common::fail("Choose at least one runtime file");
    const std::string folder = package_folder(runtime_folder, package);
    if (auto r = platform::create_folders(folder); !r) return r;

    std::vector<StagedFile> staged;
    for (const auto& path : files) {
        const std::string name = picked_name(path);
        if (name.empty()) return common::fail("Missing file name");
        progress(RuntimeProgress{package.id, fmt::format("Verifying {}", name), 0, std::nullopt});

        auto picked = platform::File::open_read(path);
        if (!picked) return common::fail_with_context(std::move(picked.error()), fmt::format("Opening {}", path));
        // One digest answers both questions below: whether this is one of the package's files, and
        // whether it is the package's archive.
        auto digest = sha256_capped(*picked);
        if (!digest) return std::unexpected(digest.error());
        // The hash has read to the end; both the staged copy and the ZIP reader need the file from
        // its start.
        if (auto r = picked->rewind(); !r) return r;

        const RuntimeFile* match = nullptr;
        for (const auto& f : package.files) {
            // A file whose catalog digest is "unknown" never matches, so it cannot be imported on
            // its own.
            if (digest_matches(*digest, f.sha256)) {
                match = &f;
                break;
            }
        }
        if (match) {
            auto copy = stage_verified_copy(*picked, folder, *match);
            if (!copy) return std::unexpected(copy.error());
            // Staged under the catalog's name, so a pick that was renamed to "nvngx_dlss (1).dll"
            // is still installed as "nvngx_dlss.dll".
            staged.push_back(StagedFile{*match, std::move(*copy)});
            continue;
        }
        const auto* archive = std::get_if<ArchiveSource>(&package.source);
        // A direct package has no archive to fall back on, so a file that matches none of its
        // digests ends the import.
        if (!archive)
            return common::fail(fmt::format("SHA-256 mismatch: {} does not match a file for {}", name, package.title));
        auto from_archive = stage_picked_archive(*picked, *digest, folder, package, *archive);
        if (!from_archive)
            return common::fail_with_context(
                std::move(from_archive.error()),
                fmt::format("{} is not a verified file or archive for {}", name, package.title));
        // The copies own their temporaries and have to be moved; they join those from earlier
        // picks for a single commit at the end.
        for (auto& s : *from_archive) staged.push_back(std::move(s));
    }
    return commit_staged_files(folder, std::move(staged));
}

// Same guards as an install, since both write to the same folders, but no HTTP client is created,
// so importing works offline.
common::Result<Value> import_runtime(const RuntimeSources& sources, const InstallGuards& guards,
                                     const ProgressSink& progress, const std::string& keln_exe, const std::string& id,
                                     const std::vector<std::string>& files) {
    std::optional<Attempt> held;
    auto folder = pass_install_guards(guards, keln_exe, held);
    if (!folder) return std::unexpected(folder.error());
    if (auto r = import_runtime_files(progress, *sources.catalog, *folder, id, files); !r)
        return std::unexpected(r.error());
    return status_list_json(collect_runtime_status(*sources.catalog, *folder));
}

}  // namespace runtimes
