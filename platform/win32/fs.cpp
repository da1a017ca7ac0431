#include "platform/fs.hpp"

#include <windows.h>

#include <optional>
#include <utility>

#include "errors.hpp"
#include "file_handles.hpp"
#include "platform/path.hpp"
#include "platform/temp_file.hpp"
#include "wide.hpp"

namespace platform {

using win32::error_of;
using win32::last_error;
using win32::os_path;
using win32::UniqueHandle;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILETIME counts 100-nanosecond steps from 1601-01-01.
void set_modified(FileInfo& info, const FILETIME& ft) {
    constexpr std::int64_t unix_epoch = 116444736000000000;  // 1970-01-01 in those steps
    constexpr std::int64_t per_second = 10000000;
    const std::int64_t t =
        static_cast<std::int64_t>((std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime) - unix_epoch;
    std::int64_t seconds = t / per_second;
    std::int64_t rest = t % per_second;
    if (rest < 0) {
        rest += per_second;
        --seconds;
    }
    info.modified_unix = seconds;
    info.modified_nanos = rest * 100;
}

// A reparse point that stands for another name (a symbolic link, a junction and every other "name
// surrogate") is a link. A reparse point whose tag the system does not report is taken as one too: it is
// never descended into nor written through by mistake.
bool is_link_tag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag));
}

FileType type_of(DWORD attributes, DWORD tag) {
    if (is_link_tag(attributes, tag)) return FileType::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileType::folder;
    return FileType::file;
}

// Metadata through an open handle: of the target when links were followed in opening it.
Result<FileInfo> info_of_handle(HANDLE h) {
    FileInfo info;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        info.type = FileType::other;  // a device or a pipe ("C:\x\nul" names the null device)
        return info;
    }
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(h, &data)) return std::unexpected(last_error());
    info.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::folder : FileType::file;
    info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    set_modified(info, data.ftLastWriteTime);
    info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return info;
}

// Opened for its metadata only, which no sharing mode of another opener can refuse. A folder opens too.
UniqueHandle open_metadata(const std::wstring& p, bool follow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return UniqueHandle(
        CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// The reparse tag of an entry that has the reparse-point attribute; 0 when the system does not say.
DWORD reparse_tag(const std::wstring& p) {
    auto h = open_metadata(p, false);
    if (!h.valid()) return 0;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) return 0;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    return tag.ReparseTag;
}

Result<FileInfo> entry_info(const std::wstring& p) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        // A device has no attributes of its own; asked through a handle it reports its kind.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME)
            return std::unexpected(error_of(code));
        auto h = open_metadata(p, false);
        if (!h.valid()) return std::unexpected(error_of(code));
        return info_of_handle(h.get());
    }
    FileInfo info;
    const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? reparse_tag(p) : 0;
    info.type = type_of(data.dwFileAttributes, tag);
    if (info.type == FileType::file) info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    set_modified(info, data.ftLastWriteTime);
    info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return info;
}

DWORD attributes_of(const std::wstring& p) { return GetFileAttributesW(p.c_str()); }

bool is_folder_entry(const std::wstring& p) {
    const DWORD a = attributes_of(p);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The read-only attribute cleared for one attempt of `action`, and set again when the attempt fails.
template <class Action>
bool without_read_only(const std::wstring& p, DWORD attributes, Action action) {
    DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (!SetFileAttributesW(p.c_str(), cleared == 0 ? FILE_ATTRIBUTE_NORMAL : cleared)) return false;
    if (action()) return true;
    const DWORD code = GetLastError();
    SetFileAttributesW(p.c_str(), attributes);
    SetLastError(code);
    return false;
}

// An antivirus scanner or the search indexer opens a new or changed file for a moment, without letting
// others rename or delete it meanwhile; a rename then fails with a sharing violation (the file moved is
// held) or access denied (the file replaced is held) that goes away by itself. Those two failures are tried
// again after growing waits, a little over half a second in all, before the last one is reported; any other
// failure is reported at once. A lasting cause (a folder replaced, a file another program keeps open) is
// then reported as it stands, only that much later.
bool move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
    constexpr DWORD waits_ms[] = {10, 20, 40, 80, 160, 320};
    for (const DWORD wait : waits_ms) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
        const DWORD code = GetLastError();
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) return false;
        Sleep(wait);
    }
    return MoveFileExW(from.c_str(), to.c_str(), flags) != FALSE;
}

}  // namespace

Result<FileInfo> stat(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    auto h = open_metadata(*p, true);
    if (h.valid()) return info_of_handle(h.get());
    const DWORD code = GetLastError();
    // An entry held open without sharing still shows its attributes; a link's own are no answer here.
    if (code == ERROR_SHARING_VIOLATION) {
        auto entry = entry_info(*p);
        if (entry && entry->type != FileType::link) return entry;
    }
    return std::unexpected(error_of(code));
}

Result<FileInfo> lstat(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    return entry_info(*p);
}

Result<std::string> canonical(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    auto h = open_metadata(*p, true);
    if (!h.valid()) return std::unexpected(last_error());
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(h.get(), out.data(), static_cast<DWORD>(out.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::unexpected(last_error());
        if (n < out.size()) {
            out.resize(n);
            return win32::from_os_path(out);
        }
        out.assign(n, L'\0');  // n is the size needed, the terminating NUL included
    }
}

Result<> create_folder(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    if (!CreateDirectoryW(p->c_str(), nullptr)) return std::unexpected(last_error());
    return {};
}

Result<> remove_file(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    if (DeleteFileW(p->c_str())) return {};
    DWORD code = GetLastError();
    const DWORD attributes = attributes_of(*p);
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // A link to a folder or a junction is a folder entry: removed as one, never what it points to.
            if (RemoveDirectoryW(p->c_str())) return {};
            code = GetLastError();
        } else if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The name goes whatever the file's own attribute says, as unlinking does elsewhere.
            if (without_read_only(*p, attributes, [&] { return DeleteFileW(p->c_str()) != 0; })) return {};
            code = GetLastError();
        }
    }
    return std::unexpected(error_of(code));
}

Result<> remove_empty_folder(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    if (RemoveDirectoryW(p->c_str())) return {};
    DWORD code = GetLastError();
    const DWORD attributes = attributes_of(*p);
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (without_read_only(*p, attributes, [&] { return RemoveDirectoryW(p->c_str()) != 0; })) return {};
        code = GetLastError();
    }
    return std::unexpected(error_of(code));
}

// What is durable on Windows, and what is not. A file written and then renamed into place has its bytes
// flushed through its own handle first (FlushFileBuffers: its data and its size on the disk, the disk's own
// cache included). The rename itself is a change of folder entries that NTFS records in its journal as one
// step: after a crash the folder holds the old entry or the new one, and the new one names the whole new
// file, never a part of it. When the rename returns, that journal entry may still be in memory for a few
// seconds, so a crash at that moment can bring back the old file (whole). Windows documents no call that
// writes one folder's entries out: FlushFileBuffers is documented for files and, with administrator rights,
// whole volumes; MOVEFILE_WRITE_THROUGH, which the renames pass, is documented for moves done as a copy and
// a delete, which these never are. So nothing more is done here than checking the path.
Result<> flush_folder(const std::string& path) { return check_os_path(path); }

Result<> hard_link(const std::string& from, const std::string& to) {
    auto f = os_path(from);
    if (!f) return std::unexpected(f.error());
    auto t = os_path(to);
    if (!t) return std::unexpected(t.error());
    if (!CreateHardLinkW(t->c_str(), f->c_str(), nullptr)) return std::unexpected(last_error());
    return {};
}

Result<> set_executable(const std::string& path) { return check_os_path(path); }

Result<> rename_replace(const std::string& from, const std::string& to) {
    auto f = os_path(from);
    if (!f) return std::unexpected(f.error());
    auto t = os_path(to);
    if (!t) return std::unexpected(t.error());
    // Windows refuses to replace a read-only file; asked first, so that the answer does not depend on the
    // file system underneath.
    const DWORD target = attributes_of(*t);
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY) && !(target & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(error_of(ERROR_ACCESS_DENIED));
    if (!move_file(*f, *t, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::unexpected(last_error());
    return {};
}

Result<> rename_noreplace(const std::string& from, const std::string& to) {
    auto f = os_path(from);
    if (!f) return std::unexpected(f.error());
    auto t = os_path(to);
    if (!t) return std::unexpected(t.error());
    if (!move_file(*f, *t, MOVEFILE_WRITE_THROUGH)) return std::unexpected(last_error());
    return {};
}

Result<std::vector<DirEntry>> list_folder(const std::string& path) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    std::wstring pattern = *p;
    if (pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    std::vector<DirEntry> out;
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Nothing matched: a folder without even "." and ".." (a drive's root) is empty.
        if (code == ERROR_FILE_NOT_FOUND && is_folder_entry(*p)) return out;
        return std::unexpected(error_of(code));
    }
    DWORD code = ERROR_NO_MORE_FILES;
    do {
        std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        // The listing's own attributes: a link is reported as a link, never followed.
        const DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        out.push_back(DirEntry{win32::from_wide(name), type_of(data.dwFileAttributes, tag)});
    } while (FindNextFileW(find, &data) || (code = GetLastError()) != ERROR_NO_MORE_FILES);
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) return std::unexpected(error_of(code));
    return out;
}

Result<> copy_file_replace(const std::string& from, const std::string& to) {
    auto f = os_path(from);
    if (!f) return std::unexpected(f.error());
    // Opening a pipe or a device never waits; either is refused before anything is read.
    UniqueHandle in(
        CreateFileW(f->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) return std::unexpected(last_error());  // a folder: "access denied"
    if (GetFileType(in.get()) != FILE_TYPE_DISK) return common::fail("Not a regular file");
    BY_HANDLE_FILE_INFORMATION source;
    if (!GetFileInformationByHandle(in.get(), &source)) return std::unexpected(last_error());
    if (source.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(error_of(ERROR_ACCESS_DENIED));

    auto folder = parent(to);
    // Deleted when dropped until it is renamed into place.
    auto temp = ScratchFile::create_bare(folder && !folder->empty() ? *folder : std::string("."), ".tmp");
    if (!temp) return std::unexpected(temp.error());

    static constexpr DWORD chunk = 65536;
    std::string buf(chunk, '\0');
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in.get(), buf.data(), chunk, &n, nullptr)) return std::unexpected(last_error());
        if (n == 0) break;
        if (auto w = temp->file().write_all(std::string_view(buf.data(), n)); !w) return std::unexpected(w.error());
    }
    // The bytes reach the disk before the name does (see flush_folder).
    if (auto f = temp->file().flush_to_disk(); !f) return std::unexpected(f.error());
    if (auto c = temp->file().close(); !c) return std::unexpected(c.error());

    auto t = os_path(temp->path());
    if (!t) return std::unexpected(t.error());
    {
        auto out = win32::open_regular_file(temp->path(), FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
        if (!out) return std::unexpected(std::move(out.error()));
        if (!SetFileTime(out->get(), nullptr, &source.ftLastAccessTime, &source.ftLastWriteTime))
            return std::unexpected(last_error());
    }
    // The file's access rights on Windows: its read-only attribute.
    if ((source.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !SetFileAttributesW(t->c_str(), FILE_ATTRIBUTE_READONLY))
        return std::unexpected(last_error());
    if (auto placed = rename_replace(temp->path(), to); !placed) return std::unexpected(placed.error());
    temp->keep();
    return {};
}

// The locked file behind an ExclusiveFileLock; destroying it unlocks and closes the file.
struct ExclusiveFileLock::Native {
    UniqueHandle file;
    explicit Native(UniqueHandle f) : file(std::move(f)) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        OVERLAPPED whole{};
        UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole);
    }
};

ExclusiveFileLock::ExclusiveFileLock() = default;
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&&) noexcept = default;
ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&&) noexcept = default;
ExclusiveFileLock::~ExclusiveFileLock() = default;

Result<ExclusiveFileLock> ExclusiveFileLock::try_acquire(const std::string& path, bool& held_elsewhere) {
    held_elsewhere = false;
    // The entry itself, never a link's target (refused below). LockFileEx needs no write access: a lock file
    // that cannot be written here locks all the same.
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
    auto opened = win32::open_regular_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, flags);
    if (!opened && opened.error().kind == common::ErrorKind::permission_denied)
        opened = win32::open_regular_file(path, GENERIC_READ, OPEN_EXISTING, flags);
    if (!opened) return std::unexpected(std::move(opened.error()));
    UniqueHandle file = std::move(*opened);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return std::unexpected(last_error());
    constexpr DWORD kStoppedOnSymlink = 681;  // ERROR_STOPPED_ON_SYMLINK, which MinGW's headers lack
    if (is_link_tag(tag.FileAttributes, tag.ReparseTag)) return std::unexpected(error_of(kStoppedOnSymlink));
    // The whole file, however long it grows; another handle, in this process or another, is refused at once.
    OVERLAPPED whole{};
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION) held_elsewhere = true;
        return std::unexpected(error_of(code));
    }
    ExclusiveFileLock l;
    l.native_ = std::make_unique<Native>(std::move(file));
    return l;
}

void ExclusiveFileLock::release() { native_.reset(); }
bool ExclusiveFileLock::is_held() const { return native_ != nullptr; }

bool running_executable_can_be_replaced() { return false; }

}  // namespace platform
