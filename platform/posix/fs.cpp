#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "descriptors.hpp"
#include "errors.hpp"
#include "platform/path.hpp"
#include "platform/temp_file.hpp"

namespace platform {

using posix::error_of;
using posix::last_error;

namespace {

FileInfo to_info(const struct stat& st) {
    FileInfo info;
    if (S_ISREG(st.st_mode)) info.type = FileType::file;
    else if (S_ISDIR(st.st_mode)) info.type = FileType::folder;
    else if (S_ISLNK(st.st_mode)) info.type = FileType::link;
    else info.type = FileType::other;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modified_unix = st.st_mtim.tv_sec;
    info.modified_nanos = st.st_mtim.tv_nsec;
    info.read_only = (st.st_mode & 0222) == 0;
    return info;
}

FileType dirent_type(const std::string& folder, const struct dirent* d) {
    switch (d->d_type) {
        case DT_REG: return FileType::file;
        case DT_DIR: return FileType::folder;
        case DT_LNK: return FileType::link;
        case DT_UNKNOWN: break;
        default: return FileType::other;
    }
    struct stat st;
    if (::lstat(join(folder, d->d_name).c_str(), &st) != 0) return FileType::none;
    return to_info(st).type;
}

}  // namespace

Result<FileInfo> stat(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return std::unexpected(r.error());
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return to_info(st);
}

Result<FileInfo> lstat(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return std::unexpected(r.error());
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return to_info(st);
}

Result<std::string> canonical(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return std::unexpected(r.error());
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::unexpected(last_error());
    std::string out(r);
    std::free(r);
    return out;
}

Result<> create_folder(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return r;
    if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_error());
    return {};
}

Result<> remove_file(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return r;
    if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> remove_empty_folder(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return r;
    if (::rmdir(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> flush_folder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    int rc = ::fsync(fd);
    auto error = rc != 0 ? std::optional<common::Error>(last_error()) : std::nullopt;
    ::close(fd);
    if (error) return std::unexpected(std::move(*error));
    return {};
}

Result<> hard_link(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> set_executable(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    mode_t mode = st.st_mode & 07777;
    mode |= (mode & 0444) >> 2;
    if (::chmod(path.c_str(), mode) != 0) return std::unexpected(last_error());
    return {};
}

Result<> rename_replace(const std::string& from, const std::string& to) {
    if (auto r = posix::refuse_nul(from, to); !r) return r;
    // POSIX rename ignores the target's own mode; a read-only file is refused here as Windows refuses it
    // by its read-only attribute, whoever runs the program (permission bits do not stop root).
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        return std::unexpected(error_of(EACCES));
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> rename_noreplace(const std::string& from, const std::string& to) {
    if (auto r = posix::refuse_nul(from, to); !r) return r;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(last_error());
    return {};
}

Result<std::vector<DirEntry>> list_folder(const std::string& path) {
    if (auto r = posix::refuse_nul(path); !r) return std::unexpected(r.error());
    DIR* d = ::opendir(path.c_str());
    if (!d) return std::unexpected(last_error());
    std::vector<DirEntry> out;
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        out.push_back(DirEntry{name, dirent_type(path, e)});
        errno = 0;
    }
    int code = errno;
    ::closedir(d);
    if (code != 0) return std::unexpected(error_of(code));
    return out;
}

Result<> copy_file_replace(const std::string& from, const std::string& to) {
    // Opened without waiting, so a pipe never blocks the copy before it is refused.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return std::unexpected(last_error());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } close_in{in};
    struct stat st;
    if (::fstat(in, &st) != 0) return std::unexpected(last_error());
    if (S_ISDIR(st.st_mode)) return std::unexpected(error_of(EISDIR));
    if (!S_ISREG(st.st_mode)) return common::fail("Not a regular file");
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

    auto folder = parent(to);
    // Deleted when dropped until it is renamed into place.
    auto temp = ScratchFile::create_bare(folder && !folder->empty() ? *folder : std::string("."), ".tmp");
    if (!temp) return std::unexpected(temp.error());

    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        if (auto w = temp->file().write_all(std::string_view(buf, static_cast<size_t>(n))); !w)
            return std::unexpected(w.error());
    }
    // The bytes reach the disk before the name does; the caller flushes the folder for the name.
    if (auto f = temp->file().flush_to_disk(); !f) return std::unexpected(f.error());
    if (auto c = temp->file().close(); !c) return std::unexpected(c.error());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, temp->path().c_str(), times, 0) != 0) return std::unexpected(last_error());
    if (::chmod(temp->path().c_str(), st.st_mode & 07777) != 0) return std::unexpected(last_error());
    if (auto placed = rename_replace(temp->path(), to); !placed) return std::unexpected(placed.error());
    temp->keep();
    return {};
}

// The locked descriptor behind an ExclusiveFileLock; destroying it unlocks and closes the file.
struct ExclusiveFileLock::Native {
    int fd = -1;
    explicit Native(int f) : fd(f) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
};

ExclusiveFileLock::ExclusiveFileLock() = default;
ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&&) noexcept = default;
ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&&) noexcept = default;
ExclusiveFileLock::~ExclusiveFileLock() = default;

Result<ExclusiveFileLock> ExclusiveFileLock::try_acquire(const std::string& path, bool& held_elsewhere) {
    held_elsewhere = false;
    // Never through a link. flock needs no write access: a lock file that another user made, readable
    // here, locks all the same.
    auto file = posix::open_regular_file(path, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (!file && file.error().kind == common::ErrorKind::permission_denied)
        file = posix::open_regular_file(path, O_RDONLY | O_NOFOLLOW);
    if (!file) return std::unexpected(std::move(file.error()));
    if (::flock(file->get(), LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        if (code == EWOULDBLOCK) held_elsewhere = true;
        return std::unexpected(error_of(code));
    }
    ExclusiveFileLock l;
    l.native_ = std::make_unique<Native>(file->release());
    return l;
}

void ExclusiveFileLock::release() { native_.reset(); }
bool ExclusiveFileLock::is_held() const { return native_ != nullptr; }

bool running_executable_can_be_replaced() { return true; }

}  // namespace platform
