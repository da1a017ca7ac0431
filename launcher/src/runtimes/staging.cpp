/*
 * Copies package files into temporary files in a target folder and hands them on only when the
 * copy's SHA-256 equals the catalog's. stage_archive_files opens each archive member as a reader
 * and passes it to stage_verified_copy, which writes it out, rewinds it and has sha256_capped read
 * it back. Nothing is kept between calls, and the first error ends the work.
 */
#include "runtimes/staging.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/sha256.hpp"

namespace runtimes {

namespace {
constexpr std::size_t kBuffer = 128 * 1024;
}  // namespace

common::Result<std::string> sha256_capped(platform::Reader& source) {
    platform::Sha256 hash;
    std::vector<char> buffer(kBuffer);
    std::uint64_t total = 0;
    // One byte past the cap is enough to know the source is too large.
    while (total <= kDigestCap) {
        // If every read is full, a source of exactly 512 MiB is used up after 4096 reads of 128
        // KiB. The next request is for 1 byte: getting 0 back accepts the source, getting 1 takes
        // total past the cap.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), kDigestCap + 1 - total));
        auto n = source.read(std::span<char>(buffer.data(), want));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        total += *n;
        if (total <= kDigestCap) hash.update(std::string_view(buffer.data(), *n));
    }
    if (total > kDigestCap) return common::fail("File exceeds the download limit");
    return hash.hex_digest();
}

common::Result<platform::ScratchFile> stage_verified_copy(platform::Reader& source, const std::string& folder,
                                                          const RuntimeFile& file) {
    return stage_verified_copy(source, folder, file, kPerFileCap);
}

common::Result<platform::ScratchFile> stage_verified_copy(platform::Reader& source, const std::string& folder,
                                                          const RuntimeFile& file, std::uint64_t size_cap) {
    auto temp = platform::ScratchFile::create(folder);
    if (!temp) return std::unexpected(temp.error());

    std::vector<char> buffer(kBuffer);
    std::uint64_t copied = 0;
    while (copied <= size_cap) {
        // The same one-byte-over request as in sha256_capped, so the temporary file can grow to
        // size_cap + 1 bytes before the copy is refused.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_cap + 1 - copied));
        auto n = source.read(std::span<char>(buffer.data(), want));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        if (auto w = temp->write_all(std::string_view(buffer.data(), *n)); !w) return std::unexpected(w.error());
        copied += *n;
    }
    if (copied > size_cap) return common::fail(fmt::format("{} exceeds the file size limit", file.name));

    // Writing left the position at the end, and sha256_capped reads from the current position.
    // Hashing the temporary file rather than the source covers what was really written; it also
    // holds the copy to kDigestCap, even if size_cap is larger.
    if (auto r = temp->rewind(); !r) return std::unexpected(r.error());
    auto digest = sha256_capped(*temp);
    if (!digest) return std::unexpected(digest.error());
    if (!digest_matches(*digest, file.sha256))
        return common::fail(
            fmt::format("SHA-256 mismatch for {}. Expected {}, received {}", file.name, file.sha256, *digest));
    // Done after the comparison, so a copy with the wrong digest costs no flush.
    if (auto r = temp->flush_to_disk(); !r) return std::unexpected(r.error());
    return std::move(*temp);
}

common::Result<std::vector<StagedFile>> stage_archive_files(platform::ZipArchive& archive, const std::string& folder,
                                                            const std::vector<RuntimeFile>& files) {
    std::vector<StagedFile> staged;
    for (const auto& file : files) {
        auto member = archive.open_member(std::string_view(file.archive_path));
        if (!member)
            return common::fail_with_context(std::move(member.error()),
                                             fmt::format("Finding {} in the runtime archive", file.archive_path));
        auto copy = stage_verified_copy(*member, folder, file);
        if (!copy) return std::unexpected(copy.error());
        staged.push_back(StagedFile{file, std::move(*copy)});
    }
    return staged;
}

}  // namespace runtimes
