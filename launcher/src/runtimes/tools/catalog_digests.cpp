// catalog-digests: a maintainer's tool, run on a machine with network access. Downloads every source of
// the built-in runtime package catalog with the launcher's own package client, computes the SHA-256 of each
// archive and of each file (taken from its archive member, or downloaded by itself) and prints the digest
// data file (launcher/src/runtimes/catalog_digests.txt) with the values filled in. A source that cannot be
// fetched keeps "unknown" and is reported on standard error; the exit status is then 1.

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/program_entry.hpp"
#include "platform/zip.hpp"
#include "runtimes/catalog.hpp"
#include "runtimes/install.hpp"
#include "runtimes/runtime_commands.hpp"
#include "runtimes/staging.hpp"

namespace {

using runtimes::RuntimePackage;

int failures = 0;

void report(const RuntimePackage& p, const std::string& what, const common::Error& e) {
    ++failures;
    (void)platform::write_stderr(fmt::format("{} {}: {}\n", p.id, what, e.text()));
}

void fill_direct(const platform::http::Client& client, const std::string& folder, RuntimePackage& p,
                 const runtimes::DirectSource& source) {
    for (auto& f : p.files) {
        auto file = runtimes::download_to_temp([](const auto&) {}, client, p.id, folder, source.base_url + "/" + f.name,
                                               f.name, fmt::format("Downloading {}", f.name));
        auto digest =
            file ? runtimes::sha256_capped(*file) : common::Result<std::string>(std::unexpected(file.error()));
        if (digest) f.sha256 = *digest;
        else report(p, f.name, digest.error());
    }
}

void fill_archive(const platform::http::Client& client, const std::string& folder, RuntimePackage& p,
                  runtimes::ArchiveSource& source) {
    auto archive = runtimes::download_to_temp([](const auto&) {}, client, p.id, folder, source.url,
                                              "Downloading official archive", "Downloading official archive");
    if (!archive) return report(p, "archive", archive.error());
    if (source.sha256) {
        auto digest = runtimes::sha256_capped(*archive);
        if (!digest) return report(p, "archive", digest.error());
        source.sha256 = *digest;
    }
    auto zip = platform::ZipArchive::open(archive->file());
    if (!zip) return report(p, "archive", zip.error());
    for (auto& f : p.files) {
        auto member = zip->open_member(std::string_view(f.archive_path));
        if (!member) {
            report(p, f.archive_path, member.error());
            continue;
        }
        auto digest = runtimes::sha256_capped(*member);
        if (digest) f.sha256 = *digest;
        else report(p, f.archive_path, digest.error());
    }
}

}  // namespace

int program_main(int, char**) {
    auto tmp = platform::get_env("TMPDIR");
    auto folder = platform::create_temp_folder(tmp && !tmp->empty() ? *tmp : "/tmp", "catalog-digests-");
    if (!folder) {
        (void)platform::write_stderr(folder.error().text() + "\n");
        return 1;
    }
    auto client = runtimes::make_package_client(runtimes::builtin_sources());
    if (!client) {
        (void)platform::write_stderr(client.error().text() + "\n");
        return 1;
    }
    runtimes::Catalog catalog = *runtimes::builtin_catalog();
    for (auto& p : catalog.packages) {
        if (auto* direct = std::get_if<runtimes::DirectSource>(&p.source)) fill_direct(*client, *folder, p, *direct);
        else fill_archive(*client, *folder, p, std::get<runtimes::ArchiveSource>(p.source));
    }
    (void)platform::remove_tree(*folder);
    (void)platform::write_stdout(runtimes::digests_text(catalog));
    return failures == 0 ? 0 : 1;
}
