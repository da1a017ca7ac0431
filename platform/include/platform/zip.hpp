#pragma once
// Reading ZIP archives (libzip). Members are found by their stored name (exact bytes, case-sensitive;
// the first of two equal names) or by index in central-directory order. A member's bytes are streamed and
// capped at its declared size; its data counts as good only once the whole member was read and its
// CRC-32 checked: a CRC, inflate or truncated-data error, or more data than declared, is a read error
// that names the damaged member.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/file.hpp"

namespace platform {

struct ZipEntry {
    std::string name;         // as stored
    std::uint64_t size = 0;   // declared uncompressed size
    std::uint32_t crc = 0;    // declared CRC-32
};

class ZipMember final : public Reader {
public:
    ZipMember(ZipMember&&) noexcept;
    ZipMember& operator=(ZipMember&&) noexcept;
    ~ZipMember() override;

    const ZipEntry& entry() const { return entry_; }
    // The member's uncompressed bytes, never more than its declared size. The read that finds the end
    // also checks the CRC-32 and fails when it differs.
    common::Result<std::size_t> read(std::span<char> buffer) override;

private:
    friend class ZipArchive;
    struct Handle;
    ZipMember(std::unique_ptr<Handle> handle, ZipEntry entry);
    common::Error damaged(std::string_view why) const;

    std::unique_ptr<Handle> handle_;
    ZipEntry entry_;
    std::uint64_t left_ = 0;
    bool ended_ = false;
};

class ZipArchive {
public:
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    // Reads the central directory of an archive in an open file. The archive reads through a reference to
    // `file`: the file must stay open, and must not be moved, as long as the archive and its members are
    // used; its current position is not touched. Errors are the reader's own
    // description (for example "Not a zip archive").
    static common::Result<ZipArchive> open(const File& file);

    std::size_t count() const;
    common::Result<ZipEntry> entry(std::size_t index) const;
    std::optional<std::size_t> find(std::string_view name) const;
    // Opens a member for reading. A missing name fails with "No such file", a member compressed with
    // anything but Deflate (or stored) with "Compression method not supported", an encrypted one with the
    // reader's description.
    common::Result<ZipMember> open_member(std::size_t index);
    common::Result<ZipMember> open_member(std::string_view name);

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace platform
