#pragma once
// The runtime package catalog: the nine optional component packages of the runtime, where their files go
// and the SHA-256 that proves each of them. The table is compiled in; the digests come from one data file
// of the catalog (catalog_digests.txt), also compiled in. A digest that is not known yet is written there
// as "unknown", which matches no file, so an install fails closed and places nothing unverified.
//
// The install code takes the catalog as an argument: tests install packages from a catalog of their own.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.hpp"

namespace runtimes {

struct RuntimeFile {
    std::string name;          // installed path below the package folder, "/"-separated
    std::string archive_path;  // member path in the package archive; empty for a direct package
    std::string sha256;        // expected digest as stored (64 hex digits, either case), or "unknown"
};

struct ArchiveSource {
    std::string url;                    // one ZIP archive
    std::optional<std::string> sha256;  // digest of the whole archive, when the catalog has one
};

struct DirectSource {
    std::string base_url;  // without a final "/"; each file is fetched from base_url + "/" + name
};

using RuntimeSource = std::variant<ArchiveSource, DirectSource>;

struct RuntimePackage {
    std::string id;
    std::string title;
    std::string description;
    std::string folder;  // below the runtime folder; empty for the runtime folder itself
    std::vector<RuntimeFile> files;
    RuntimeSource source;
};

struct Catalog {
    std::vector<RuntimePackage> packages;  // catalog order
};

// The built-in catalog with the built-in digests.
std::shared_ptr<const Catalog> builtin_catalog();

// The built-in table with the digests of a data file in the format of catalog_digests.txt: one line per
// file, "<id> <name> <digest>", and one per archive digest, "<id> [archive] <digest>"; blank lines and
// lines starting with "#" are ignored. Every digest the table has must be given exactly once.
common::Result<Catalog> catalog_with_digests(std::string_view digests_text);

// The digest data file's text for a catalog (what `catalog_with_digests` reads), in catalog order.
std::string digests_text(const Catalog& catalog);

// The entry whose id equals `id` exactly, else "Unknown runtime package".
common::Result<const RuntimePackage*> find_runtime_package(const Catalog& catalog, std::string_view id);

// The runtime folder joined with the package's folder (the runtime folder itself for an empty folder).
std::string package_folder(const std::string& runtime_folder, const RuntimePackage& package);

// A computed digest against a catalog digest: equal length, then equal without regard to ASCII case.
bool digest_matches(std::string_view computed, std::string_view expected);

}  // namespace runtimes
