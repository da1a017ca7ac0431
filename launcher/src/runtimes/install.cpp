/*
 * Brings one package from its source into the runtime folder in three stages: download to a
 * temporary file, staging of verified copies, and the move into place. install_runtime_package
 * picks the route by the source type; both routes return a list of staged files that own their
 * temporaries. Only commit_staged_files touches installed files, and it runs after staging has
 * succeeded as a whole, so a failed download or digest leaves the old files alone. Errors travel
 * back as results, while progress events are sent along the way.
 */
#include "runtimes/install.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace runtimes {

namespace {

using Clock = std::chrono::steady_clock;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Walks the package's own file list and uses the two name lists only as a filter, so a name the
// package does not have is ignored and the staged order is the catalog order. With both lists
// empty nothing is fetched and the result is an empty list.
common::Result<std::vector<StagedFile>> stage_direct_files(const ProgressSink& progress,
                                                           const platform::http::Client& client,
                                                           const std::string& folder, const RuntimePackage& package,
                                                           const DirectSource& source,
                                                           const std::vector<std::string>& missing,
                                                           const std::vector<std::string>& mismatched) {
    std::vector<StagedFile> staged;
    for (const auto& file : package.files) {
        if (!listed(missing, file.name) && !listed(mismatched, file.name)) continue;
        auto download = download_to_temp(progress, client, package.id, folder, source.base_url + "/" + file.name,
                                         file.name, fmt::format("Downloading {}", file.name));
        if (!download) return std::unexpected(download.error());
        // The raw download is only the input here. What gets staged is a second temporary, checked
        // against the file's catalog digest.
        auto copy = stage_verified_copy(*download, folder, file);
        if (!copy) return std::unexpected(copy.error());
        staged.push_back(StagedFile{file, std::move(*copy)});
    }
    return staged;
}

// Takes no list of missing files, because the archive has to be fetched whole anyway; all files of
// the package are staged from it.
common::Result<std::vector<StagedFile>> stage_from_archive(const ProgressSink& progress,
                                                           const platform::http::Client& client,
                                                           const std::string& folder, const RuntimePackage& package,
                                                           const ArchiveSource& source) {
    const std::string label = "Downloading official archive";
    auto archive = download_to_temp(progress, client, package.id, folder, source.url, label, label);
    if (!archive) return std::unexpected(archive.error());
    progress(RuntimeProgress{package.id, "Verifying archive files", 0, std::nullopt});
    // Without an archive digest this step is skipped and the digests of the single files decide. A
    // digest of "unknown" matches nothing, so the install stops here before the ZIP is opened.
    if (source.sha256) {
        auto digest = sha256_capped(*archive);
        if (!digest) return std::unexpected(digest.error());
        if (!digest_matches(*digest, *source.sha256))
            return common::fail(fmt::format("SHA-256 mismatch for {}. Expected {}, received {}", "the runtime archive",
                                            *source.sha256, *digest));
        // Hashing has read the file to its end, so it goes back to the start before the ZIP reader
        // gets it.
        if (auto r = archive->rewind(); !r) return std::unexpected(r.error());
    }
    // The reader works on the file owned by `archive`. Locals are destroyed in reverse order, so
    // `zip` goes first; keep it declared after `archive`.
    auto zip = platform::ZipArchive::open(archive->file());
    if (!zip) return common::fail_with_context(std::move(zip.error()), "Opening the runtime archive");
    return stage_archive_files(*zip, folder, package.files);
    // The archive closes, and its downloaded file is deleted, on the way out.
}

}  // namespace

common::json::Value progress_json(const RuntimeProgress& p) {
    common::json::Value v = common::json::Value::object();
    v["id"] = p.id;
    v["message"] = p.message;
    v["bytes"] = p.bytes;
    // A missing total is written as null rather than left out, so the object has the same four
    // keys each time.
    if (p.total) v["total"] = *p.total;
    else v["total"] = nullptr;
    return v;
}

common::Result<platform::ScratchFile> download_to_temp(const ProgressSink& progress,
                                                       const platform::http::Client& client, const std::string& id,
                                                       const std::string& folder, const std::string& url,
                                                       const std::string& label, const std::string& context) {
    auto response = client.get(url);
    if (!response) return common::fail_with_context(std::move(response.error()), context);
    if (auto status = response->error_for_status(); !status)
        return common::fail_with_context(std::move(status.error()), context);
    // The length may be absent, and a server can announce less than it sends, so this check only
    // saves a pointless download. The count in the loop is what enforces the cap.
    const auto total = response->content_length();
    if (total && *total > kDownloadCap) return common::fail(fmt::format("{} exceeds the download size limit", label));

    // Created in the package folder, which must therefore exist already. From here on, an early
    // return destroys `temp` and with it the partial download.
    auto temp = platform::ScratchFile::create(folder);
    if (!temp) return std::unexpected(temp.error());

    std::vector<char> buffer(kReadBuffer);
    // A steady clock keeps the interval right when the system time is changed during a long
    // download.
    auto last_event = Clock::now();
    progress(RuntimeProgress{id, label, 0, total});
    std::uint64_t received = 0;
    for (;;) {
        auto n = response->read(buffer);
        if (!n) return std::unexpected(n.error());
        // A read of zero bytes is the end of the body. The last event is sent without regard to
        // the interval, so a download that finishes in 20 ms still reports its full size.
        if (*n == 0) {
            progress(RuntimeProgress{id, label, received, total});
            if (auto r = temp->rewind(); !r) return std::unexpected(r.error());
            return std::move(*temp);
        }
        // Counted before writing, so the file never grows past the cap: a total of 536,870,912
        // bytes passes, one byte more fails.
        received += *n;
        if (received > kDownloadCap) return common::fail(fmt::format("{} exceeds the download size limit", label));
        if (auto w = temp->write_all(std::string_view(buffer.data(), *n)); !w) return std::unexpected(w.error());
        if (Clock::now() - last_event >= kProgressInterval) {
            progress(RuntimeProgress{id, label, received, total});
            last_event = Clock::now();
        }
    }
}

// Takes the list by value and so owns the temporaries: those not yet moved when it returns early
// go away with the list.
common::Result<> commit_staged_files(const std::string& folder, std::vector<StagedFile> staged) {
    for (auto& s : staged) {
        std::string target = platform::join(folder, s.file.name);
        // Names can contain folders, as in "dlssg_sm86/kernels/fg_kernels.dll", so the parent is
        // created for each file and not just once for the package.
        if (auto parent = platform::parent(target)) {
            if (auto r = platform::create_folders(*parent); !r) return r;
        }
        if (auto r = s.temp.persist(target); !r)
            return common::fail_with_context(std::move(r.error()), fmt::format("Installing {}", target));
    }
    return {};
}

common::Result<> install_runtime_package(const ProgressSink& progress, const platform::http::Client& client,
                                         const std::string& runtime_folder, const RuntimePackage& package,
                                         const std::vector<std::string>& missing,
                                         const std::vector<std::string>& mismatched) {
    const std::string folder = package_folder(runtime_folder, package);
    // Has to come first, because the downloads and the staged copies are created inside this
    // folder.
    if (auto r = platform::create_folders(folder); !r) return r;

    common::Result<std::vector<StagedFile>> staged;
    // RuntimeSource has two alternatives, so std::get cannot throw in the else branch. A third
    // kind of source would need a branch of its own.
    if (const auto* direct = std::get_if<DirectSource>(&package.source))
        staged = stage_direct_files(progress, client, folder, package, *direct, missing, mismatched);
    else staged = stage_from_archive(progress, client, folder, package, std::get<ArchiveSource>(package.source));
    if (!staged) return std::unexpected(staged.error());

    progress(RuntimeProgress{package.id, "Installing verified files", 0, std::nullopt});
    return commit_staged_files(folder, std::move(*staged));
}

}  // namespace runtimes
