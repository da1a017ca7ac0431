#include "updater/install_update.hpp"

#include <array>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/sha256.hpp"
#include "platform/temp_file.hpp"
#include "settings/config_file.hpp"
#include "updater/launcher_swap.hpp"
#include "updater/rollback.hpp"
#include "updater/update_files.hpp"

namespace updater {

namespace json = common::json;
using common::Result;

json::Value update_progress_json(const UpdateProgress& p) {
    json::Value v = json::Value::object();
    v["stage"] = p.stage;
    v["message"] = p.message;
    v["bytes"] = p.bytes;
    v["total"] = p.total ? json::Value(*p.total) : json::Value(nullptr);
    return v;
}

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The checksum file names the archive as a Windows path, whatever system reads it.
bool names_archive(std::string_view name) {
    if (common::iequals_ascii(name, archive_asset_name)) return true;
    auto parts = stored_path_components(name);
    return !parts.empty() && common::iequals_ascii(parts.back(), archive_asset_name);
}

std::optional<std::string> install_folder_for(const std::string& keln_exe, const std::string& running) {
    // Taken as given: a bare file name lies in the working folder; a root has no parent.
    if (!keln_exe.empty())
        if (auto p = platform::parent(keln_exe)) return p->empty() ? std::string(".") : *p;
    auto own = platform::parent(running);
    if (own && own->empty()) return std::string(".");
    return own;
}

}  // namespace

std::optional<std::string> find_archive_digest(std::string_view text) {
    for (auto raw : common::split(text, '\n')) {
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        std::string_view line = common::trim_unicode(raw);
        if (line.empty() || line.front() == '#') continue;
        // Words at runs of white space.
        std::vector<std::string_view> words;
        std::size_t i = 0;
        while (i < line.size() && words.size() < 2) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\f')) ++i;
            std::size_t start = i;
            while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\f')) ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        if (words.empty()) continue;
        std::string_view digest = words[0];
        std::string_view name = words.size() > 1 ? words[1] : std::string_view();
        while (name.starts_with('*')) name.remove_prefix(1);
        if (digest.size() != 64) continue;
        bool hex = true;
        for (char c : digest) hex = hex && is_hex(c);
        if (hex && names_archive(name)) return common::ascii_lower(digest);
    }
    return std::nullopt;
}

Result<ReceivedArchive> receive_update_archive(platform::Reader& body, const std::string& install_folder,
                                               const std::function<void(std::uint64_t)>& progress) {
    // The install folder first; the system's temporary folder when the archive cannot be made there.
    auto made = file_operation("create download file");
    auto scratch = made ? platform::ScratchFile::create(install_folder, download_temp_prefix)
                        : Result<platform::ScratchFile>(std::unexpected(std::move(made.error())));
    if (!scratch) scratch = platform::ScratchFile::create(platform::system_temp_folder(), download_temp_prefix);
    if (!scratch) return common::fail_with_context(std::move(scratch.error()), "Creating temporary download file");

    ReceivedArchive received{std::move(*scratch), 0, {}};
    platform::Sha256 hash;
    std::vector<char> buffer(65536);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        auto n = body.read(buffer);
        if (!n) return common::fail_with_context(std::move(n.error()), "Reading update archive");
        if (*n == 0) break;
        received.bytes += *n;
        if (received.bytes > archive_size_limit) return common::fail("Update archive exceeded size limit");
        std::string_view piece(buffer.data(), *n);
        hash.update(piece);
        auto written = file_operation("write download file");
        if (written) written = received.file.write_all(piece);
        if (!written) return common::fail_with_context(std::move(written.error()), "Writing update archive");
        auto now = std::chrono::steady_clock::now();
        if (progress && now - last >= std::chrono::milliseconds(100)) {
            progress(received.bytes);
            last = now;
        }
    }
    if (auto r = received.file.rewind(); !r) return common::fail(std::move(r.error()));
    received.digest = hash.hex_digest();
    return received;
}

Result<InstalledUpdate> install_verified_archive(const RunningProgram& program, const std::string& exe,
                                                 ReceivedArchive archive, const std::string& install_folder) {
    // The archive goes before this returns, whatever happens; a failure to delete it is not the update's.
    struct Discard {
        platform::ScratchFile& file;
        ~Discard() {
            if (!file_operation("remove download file")) file.keep();
        }
    } discard{archive.file};

    auto reopened = platform::File::open_read(archive.file.path());
    if (!reopened) return common::fail_with_context(std::move(reopened.error()), "Reopening downloaded update archive");
    auto pending = platform::lstat(platform::join(install_folder, rollback_folder_name));
    if (pending) return common::fail("Restart to finish the previous update");
    if (!pending.error().is_not_found()) return common::fail(std::move(pending.error()));

    InstalledUpdate done;
    done.relaunch_target = exe;
    auto attempt = [&]() -> Result<> {
        auto applied = apply_update_archive(std::move(*reopened), install_folder, program);
        if (!applied) return common::fail(std::move(applied.error()));
        auto swapped = replace_running_launcher(exe, std::move(*applied));
        if (!swapped) return common::fail(std::move(swapped.error()));
        done.applied = std::move(*swapped);
        // A launcher started from elsewhere also puts the new launcher into the install folder, and starts
        // that copy. When the copy cannot be written, the old launcher there would undo the update at its
        // next start, so the update is undone now instead.
        std::string in_folder = platform::join(install_folder, launcher_exe_name);
        if (done.applied.launcher_bytes && !platform::same_components(in_folder, exe)) {
            auto copied = write_update_file(in_folder, *done.applied.launcher_bytes);
            if (copied) copied = platform::set_executable(in_folder);
            if (!copied) {
                (void)platform::rename_replace(append_path_suffix(exe, ".old"), exe);
                return common::fail(std::move(copied.error()));
            }
            done.relaunch_target = in_folder;
        }
        return {};
    };
    if (auto r = attempt(); !r) {
        if (auto undone = roll_back_update(install_folder, std::nullopt); !undone)
            return common::fail_with_context(std::move(undone.error()), "Update failed and recovery needs a restart");
        return common::fail(std::move(r.error()));
    }
    return done;
}

Result<UpdateInfo> download_and_install_update(const UpdateContext& ctx, const std::string& keln_exe) {
    auto emit = [&](std::string stage, std::string message, std::uint64_t bytes, std::optional<std::uint64_t> total) {
        if (ctx.progress) ctx.progress(UpdateProgress{std::move(stage), std::move(message), bytes, total});
    };

    auto info = check_for_update(ctx.network);
    if (!info) return common::fail(std::move(info.error()));
    if (!info->update_available)
        return common::fail(fmt::format("SORVANE v{} is already up to date", info->current_version));

    auto exe = ctx.program.executable_path();
    if (!exe) return common::fail_with_context(std::move(exe.error()), "Locating current launcher executable");
    auto install_folder = install_folder_for(keln_exe, *exe);
    if (!install_folder) return common::fail("Could not determine SORVANE install directory");

    auto client = make_updater_client(install_timeout_seconds, ctx.network);
    if (!client) return common::fail(std::move(client.error()));

    if (!info->asset_url) return common::fail("Release is missing sorvane-win64.zip");
    if (!is_allowed_update_host(*info->asset_url)) return common::fail("Refusing download from an unknown host");
    if (!info->checksums_url) return common::fail("Release is missing SHA256SUMS.txt — cannot verify update integrity");
    if (!is_allowed_update_host(*info->checksums_url)) return common::fail("Refusing checksums from an unknown host");

    const std::string& version = info->latest_version;
    emit("checking", fmt::format("Fetching checksums for v{}…", version), 0, info->asset_size);
    std::string expected;
    {
        auto response = client->get(*info->checksums_url);
        if (!response) return common::fail_with_context(std::move(response.error()), "Downloading SHA256SUMS.txt");
        if (response->status() < 200 || response->status() > 299)
            return common::fail(fmt::format("SHA256SUMS.txt download returned HTTP {}",
                                            platform::http::status_line(response->status())));
        // The whole file is one read within the request timeout, however slowly it trickles in.
        auto text = response->read_all(ctx.network.text_limit.value_or(std::chrono::seconds(install_timeout_seconds)),
                                       checksum_file_limit);
        if (!text) return common::fail_with_context(std::move(text.error()), "Reading SHA256SUMS.txt");
        auto digest = find_archive_digest(*text);
        if (!digest)
            return common::fail(
                fmt::format("SHA256SUMS.txt did not contain a SHA-256 entry for {}", archive_asset_name));
        expected = std::move(*digest);
    }

    emit("downloading", fmt::format("Downloading SORVANE v{}…", version), 0, info->asset_size);
    auto response = client->get(*info->asset_url);
    if (!response) return common::fail_with_context(std::move(response.error()), "Downloading sorvane-win64.zip");
    if (response->status() < 200 || response->status() > 299)
        return common::fail(
            fmt::format("Update download returned HTTP {}", platform::http::status_line(response->status())));
    std::optional<std::uint64_t> total = response->content_length();
    if (!total) total = info->asset_size;
    if (total && *total > archive_size_limit) return common::fail("Update archive exceeds size limit");

    // Every temporary file of the update lives under the install lock file, so a start-up that holds it
    // knows that any it finds in the folder was left by a process that ended.
    auto lock = lock_install_folder(*install_folder);
    if (!lock) return common::fail(std::move(lock.error()));
    auto received = receive_update_archive(*response, *install_folder, [&](std::uint64_t bytes) {
        emit("downloading", fmt::format("Downloading SORVANE v{}…", version), bytes, total);
    });
    if (!received) return common::fail(std::move(received.error()));
    emit("verifying", "Verifying SHA-256 checksum…", received->bytes, total);
    const std::string& actual = received->digest;
    if (actual.size() != expected.size() || !common::iequals_ascii(actual, expected))
        return common::fail(
            fmt::format("SHA-256 mismatch for {}: expected {}, got {}", archive_asset_name, expected, actual));
    response = common::fail("released");  // the connection is released once the archive is verified

    emit("installing", fmt::format("Installing SORVANE v{}…", version), 0, std::nullopt);
    auto installed = install_verified_archive(ctx.program, *exe, std::move(*received), *install_folder);
    lock = common::fail("released");
    if (!installed) return common::fail(std::move(installed.error()));

    if (installed->applied.runtime_replaced) {
        if (auto config = settings::load_config(ctx.data_dir)) {
            if (settings::migrate_runtime_exe_path(config->paths, *install_folder))
                (void)settings::write_config(*config, ctx.data_dir);
        }
    }

    emit("restarting", fmt::format("Updated to v{} — restarting SORVANE…", version), 0, std::nullopt);
    if (auto started = ctx.program.start(installed->relaunch_target); !started)
        return common::fail_with_context(std::move(started.error()),
                                         fmt::format("Relaunching {}", installed->relaunch_target));
    ctx.program.request_exit(0);
    return *info;
}

Result<UpdateInfo> install_update(const InstallGuards& guards, const UpdateContext& ctx, const std::string& keln_exe) {
    auto attempt = guards.install_lock.try_lock();
    if (!attempt.ok()) return common::fail("Another installation or update is already in progress");
    if (guards.run_active && guards.run_active()) return common::fail("Stop SORVANE before installing an update");
    return download_and_install_update(ctx, keln_exe);
}

}  // namespace updater
