#pragma once
// File-system operations. Every error carries the OS cause "<description> (os error <code>)" and its
// portable kind; callers add the context that names the item. Each system implements the primitives; the
// helpers (is_file, is_folder, exists, is_link, create_folders, remove_tree, copy_file_new, random_alnum and
// the temporary folder) are written once on top of them, in platform/src.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace platform {

using common::Result;

enum class FileType { none, file, folder, link, other };

struct FileInfo {
    FileType type = FileType::none;
    std::uint64_t size = 0;
    std::int64_t modified_unix = 0;  // last write, Unix seconds
    std::int64_t modified_nanos = 0; // and the nanoseconds within that second (0 when the system keeps none)
    bool read_only = false;
};

// A path the system can take. It reaches the system as a C string, which ends at the first NUL:
// "victim.txt\0.ini" would name victim.txt. Such a path fails with "path contains a NUL character"; one
// longer than the system takes (path_length_fits) with "path is longer than the system allows (at most
// {path_length_limit})"; both of kind invalid_input. Every operation here checks its paths so, before the
// system sees them.
Result<> check_os_path(std::string_view path);

// Metadata following links (the target's), and of the entry itself.
Result<FileInfo> stat(const std::string& path);
Result<FileInfo> lstat(const std::string& path);
// Follows links; false on any error.
bool is_file(const std::string& path);
bool is_folder(const std::string& path);
bool exists(const std::string& path);
// A symbolic link (on Windows also a junction or another reparse point that stands for another name);
// false on any error.
bool is_link(const std::string& path);

// Links resolved, "." and ".." removed; the entry must exist.
Result<std::string> canonical(const std::string& path);

Result<> create_folder(const std::string& path);   // one level; an existing folder is an error
// Every missing level; existing folders are fine. A path the system cannot take is refused before anything
// is made.
Result<> create_folders(const std::string& path);
Result<> remove_file(const std::string& path);
Result<> remove_empty_folder(const std::string& path);
Result<> remove_tree(const std::string& path);      // a folder and everything below it (links not followed)

// Makes the folder's entries (names created, renamed or removed in it) durable. Windows has no such call:
// there a rename is kept whole by the file system's journal, old or new, and may still be lost for a few
// seconds after it returns; this succeeds at once (see the Windows implementation).
Result<> flush_folder(const std::string& path);

// A second name for an existing file (a hard link); `to` must not exist. Fails where the file system
// has no such links.
Result<> hard_link(const std::string& from, const std::string& to);

// Lets the system start the file as a program: here the execute bits wherever reading is allowed; on
// Windows every file may be started and this does nothing.
Result<> set_executable(const std::string& path);

// Rename that replaces an existing target. A target that is a read-only file is refused (permission
// denied), as on Windows, and stays as it was. On Windows both renames wait out a momentary hold of either
// file by another program (a scanner's): a sharing violation or access denied is tried again for a little
// over half a second in all before it is reported.
Result<> rename_replace(const std::string& from, const std::string& to);
// Whether a rename may replace the executable file of a running program: here it may (the program keeps
// the old file); on Windows it may not, the image being mapped from the file, which is "in use" then.
bool running_executable_can_be_replaced();
// Rename that never replaces: fails with an "already exists" error when the target exists, also under a race.
Result<> rename_noreplace(const std::string& from, const std::string& to);

struct DirEntry {
    std::string name;
    FileType type = FileType::none;  // of the entry itself (a link is `link`)
};
// Entries of a folder in the order the file system gives them, "." and ".." left out.
Result<std::vector<DirEntry>> list_folder(const std::string& path);

// The most that read_file takes of a file unless told otherwise: far more than any file the programs
// compose or read whole (settings, bindings, configuration, load order), and little enough to hold.
inline constexpr std::uint64_t kReadFileLimit = std::uint64_t{64} << 20;  // 64 MiB
// A whole regular file (File::open_read: never blocks on a pipe, refuses devices), at most `max_bytes`
// of it; a longer file fails with "{path} is larger than {limit}".
Result<std::string> read_file(const std::string& path, std::uint64_t max_bytes = kReadFileLimit);
// Copies a file's bytes to a new file that must not exist yet.
Result<> copy_file_new(const std::string& from, const std::string& to);
// The single-file copy: the bytes of `from` (links followed; a folder, pipe or device is refused), its
// last-write time and its access rights, written to a temporary file beside `to`, flushed to the disk and
// renamed over `to` in one step, so an
// existing file there is replaced whole or not at all (a link there is replaced itself, never written
// through; a read-only file is refused as `rename_replace` refuses it). The temporary file is deleted on
// failure.
Result<> copy_file_replace(const std::string& from, const std::string& to);

// A new folder `<folder>/<prefix>` + 6 random ASCII letters and digits, created exclusively (a taken name
// is retried with new characters). Temporary files are `ScratchFile`s (platform/temp_file.hpp).
Result<std::string> create_temp_folder(const std::string& folder, std::string_view prefix);
std::string random_alnum(std::size_t count);

// An exclusive lock on a file that is taken at once or not at all (shared between processes).
class ExclusiveFileLock {
public:
    ExclusiveFileLock();
    ExclusiveFileLock(ExclusiveFileLock&&) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&&) noexcept;
    ~ExclusiveFileLock();
    // Opens (creating when missing) and locks the file. `held_elsewhere` is set when another holder has it.
    // The file is opened by name as a file of its own: a link there is refused, never followed (here
    // "too many levels of symbolic links", on Windows "stopped on a symbolic link"), a folder is the
    // system's error, anything else that is not a regular file "{path} is not a regular file", and none of
    // them is waited for. A lock file that cannot be written here (another user's, read-only) is locked
    // through a read-only open.
    static Result<ExclusiveFileLock> try_acquire(const std::string& path, bool& held_elsewhere);
    // Tries again and again while another holder has it, for at most `limit`; `held_elsewhere` is set when
    // it was still held when the time ran out.
    static Result<ExclusiveFileLock> acquire_within(const std::string& path, std::chrono::milliseconds limit,
                                                    bool& held_elsewhere);
    bool is_held() const;
    void release();

private:
    struct Native;  // the system's locked file, defined by each system's implementation
    std::unique_ptr<Native> native_;
};

}  // namespace platform
