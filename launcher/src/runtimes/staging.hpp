#pragma once
// The one gate every installed package file passes: a copy into a new temporary file in its package folder,
// capped in size, whose SHA-256 must equal the catalog's. Only such a verified copy, a StagedFile, is ever
// moved into place (commit_staged_files).

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/file.hpp"
#include "platform/temp_file.hpp"
#include "platform/zip.hpp"
#include "runtimes/catalog.hpp"

namespace runtimes {

// Most bytes a digest reads; exactly this many are accepted.
inline constexpr std::uint64_t kDigestCap = 536'870'912;  // 512 MiB
// Largest file that may be staged; exactly this size is accepted.
inline constexpr std::uint64_t kPerFileCap = 201'326'592;  // 192 MiB

// A verified copy of one catalog file, open and flushed to disk. Dropping it deletes the temporary file.
struct StagedFile {
    RuntimeFile file;
    platform::ScratchFile temp;
};

// The SHA-256 of a source from its current position to its end, as 64 lower-case hex digits. A read
// error is returned as the source reports it; more than kDigestCap bytes fail with
// "File exceeds the download limit".
common::Result<std::string> sha256_capped(platform::Reader& source);

// Copies the source into a new temporary file in `folder` (at most kPerFileCap bytes, else
// "{name} exceeds the file size limit"), hashes the copy and compares it with the file's digest
// ("SHA-256 mismatch for {name}. Expected {catalog digest}, received {computed}"), then flushes it.
// Errors carry no context of their own; the temporary file is deleted on every failure.
common::Result<platform::ScratchFile> stage_verified_copy(platform::Reader& source, const std::string& folder,
                                                          const RuntimeFile& file);
// The same gate with another size cap (the staging benchmark stages a file larger than any package file).
common::Result<platform::ScratchFile> stage_verified_copy(platform::Reader& source, const std::string& folder,
                                                          const RuntimeFile& file, std::uint64_t size_cap);

// Stages every file from the archive by its archive path, in catalog order. A member that is missing or
// cannot be opened fails in the context "Finding {archive_path} in the runtime archive"; the first failure
// drops the files staged so far.
common::Result<std::vector<StagedFile>> stage_archive_files(platform::ZipArchive& archive, const std::string& folder,
                                                            const std::vector<RuntimeFile>& files);

}  // namespace runtimes
