#pragma once
// A temporary file that cleans up after itself: created new and exclusive in a given folder as a prefix
// plus six random letters and digits (a taken name is retried), open for reading and writing, and
// deleted when dropped unless it was moved into place.
//
// Its errors name the file: "<cause> at path \"<path>\"" for creating, reading, writing and rewinding;
// flushing to disk reports the cause alone; a failed move reads
// "failed to persist temporary file: <cause>". Callers that put the file in place themselves and add their
// own context create it with `create_bare` and use the open file directly: every error is then the cause
// alone.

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
    // The same file; a failure to create it is the system's cause alone.
    static common::Result<ScratchFile> create_bare(const std::string& folder, std::string_view prefix);

    const std::string& path() const { return path_; }
    common::Result<std::size_t> read(std::span<char> buffer) override;
    common::Result<> write_all(std::string_view bytes);
    common::Result<> rewind();
    common::Result<> flush_to_disk();
    // Moves the file over `target` in one step, replacing a file there. On failure the temporary file is
    // still owned (and deleted when dropped).
    common::Result<> persist(const std::string& target);
    // Gives the file up where it is: it is no longer deleted when dropped (it was renamed into place).
    void keep() { path_.clear(); }
    // The open file, for readers that need random access (an archive) and for callers that report its
    // errors as the cause alone.
    const File& file() const { return file_; }
    File& file() { return file_; }

private:
    ScratchFile(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}
    common::Error at_path(common::Error cause) const;
    void discard();

    std::string path_;  // empty once moved into place or moved from
    File file_;
};

}  // namespace platform
