#pragma once
// Open files read and written piece by piece. Every error is the operating system's cause alone,
// "<description> (os error <code>)"; callers add the context that names the file. A closed (or moved-from)
// file refuses every use with the system's "bad file descriptor" error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace platform {

// A source of bytes read piece by piece: an open file, an archive member, a response body.
class Reader {
public:
    virtual ~Reader() = default;
    // Reads up to `buffer.size()` bytes; returns 0 only at the end of the source.
    virtual common::Result<std::size_t> read(std::span<char> buffer) = 0;
};

// An open file, closed when destroyed.
class File final : public Reader {
public:
    File();
    File(File&&) noexcept;
    File& operator=(File&&) noexcept;
    ~File() override;

    // Opens an existing file for reading (links followed), never waiting: a folder is refused with the
    // system's error, anything else that is not a regular file (a pipe, a device) with "{path} is not a
    // regular file"; a path holding a NUL with "path contains a NUL character".
    static common::Result<File> open_read(const std::string& path);
    // Creates a new file for reading and writing; fails when the name exists.
    static common::Result<File> create_new(const std::string& path);
    // Opens a file for appending at its end, creating it when missing; other programs may read, write and
    // delete it meanwhile.
    static common::Result<File> open_append(const std::string& path);

    // Reads from the current position.
    common::Result<std::size_t> read(std::span<char> buffer) override;
    // Reads at an offset without moving the current position.
    common::Result<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const;
    common::Result<> write_all(std::string_view bytes);
    // Moves the current position back to the start.
    common::Result<> rewind();
    common::Result<std::uint64_t> size() const;
    common::Result<> flush_to_disk();
    // Closes the file, reporting what the system reports; closing a closed file does nothing.
    common::Result<> close();
    bool is_open() const;

private:
    struct Native;  // the system's open file, defined by each system's implementation
    std::unique_ptr<Native> native_;
};

}  // namespace platform
