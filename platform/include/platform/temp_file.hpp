#pragma once
// A temporary file that cleans up after itself: created new and exclusive in a given folder as a prefix
// plus six random letters and digits (a taken name is retried), open for reading and writing, and
// deleted when dropped unless it was moved into place.
//
// Its errors name the file: "<cause> at path \"<path>\"" for creating, reading, writing and rewinding;
// flushing to disk reports the cause alone; a failed move reads
// "failed to persist temporary file: <cause>".

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/file.hpp"

namespace platform {

class ScratchFile final : public Reader {
public:
    ScratchFile(ScratchFile&&) noexcept;
    ScratchFile& operator=(ScratchFile&&) noexcept;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() override;

    static common::Result<ScratchFile> create(const std::string& folder, std::string_view prefix = ".tmp");

    const std::string& path() const { return path_; }
    common::Result<std::size_t> read(std::span<char> buffer) override;
    common::Result<> write_all(std::string_view bytes);
    common::Result<> rewind();
    common::Result<> flush_to_disk();
    // Moves the file over `target` in one step, replacing a file there. On failure the temporary file is
    // still owned (and deleted when dropped).
    common::Result<> persist(const std::string& target);
    // The open file, for readers that need random access (an archive).
    const File& file() const { return file_; }

private:
    ScratchFile(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}
    common::Error at_path(common::Error cause) const;
    void discard();

    std::string path_;  // empty once moved into place or moved from
    File file_;
};

}  // namespace platform
