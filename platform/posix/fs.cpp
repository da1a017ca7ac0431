#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "errors.hpp"
#include "platform/path.hpp"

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
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return to_info(st);
}

Result<FileInfo> lstat(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return to_info(st);
}

bool is_file(const std::string& path) {
    auto i = stat(path);
    return i && i->type == FileType::file;
}
bool is_folder(const std::string& path) {
    auto i = stat(path);
    return i && i->type == FileType::folder;
}
bool exists(const std::string& path) { return stat(path).has_value(); }
bool is_link(const std::string& path) {
    auto i = lstat(path);
    return i && i->type == FileType::link;
}

Result<std::string> canonical(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::unexpected(last_error());
    std::string out(r);
    std::free(r);
    return out;
}

Result<> create_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_error());
    return {};
}

Result<> create_folders(const std::string& path) {
    if (path.empty() || is_folder(path)) return {};
    if (auto p = parent(path); p && !p->empty() && *p != path) {
        if (auto r = create_folders(*p); !r) return r;
    }
    if (auto r = create_folder(path); !r) {
        if (r.error().kind == common::ErrorKind::already_exists && is_folder(path)) return {};
        return r;
    }
    return {};
}

Result<> remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> remove_empty_folder(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> remove_tree(const std::string& path) {
    auto info = lstat(path);
    if (!info) return std::unexpected(info.error());
    if (info->type != FileType::folder) return remove_file(path);
    auto entries = list_folder(path);
    if (!entries) return std::unexpected(entries.error());
    for (const auto& e : *entries) {
        if (auto r = remove_tree(join(path, e.name)); !r) return r;
    }
    return remove_empty_folder(path);
}

Result<> rename_replace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

Result<> rename_noreplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(last_error());
    return {};
}

Result<std::vector<DirEntry>> list_folder(const std::string& path) {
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

Result<std::string> read_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::unexpected(error_of(EISDIR));
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto e = last_error();
            ::close(fd);
            return std::unexpected(e);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<> copy_file_new(const std::string& from, const std::string& to) {
    auto bytes = read_file(from);
    if (!bytes) return std::unexpected(bytes.error());
    auto f = WriteFile::create_new(to);
    if (!f) return std::unexpected(f.error());
    auto w = f->write_all(*bytes);
    if (w) w = f->close();
    if (!w) {
        (void)f->close();
        ::unlink(to.c_str());
        return w;
    }
    return {};
}

WriteFile::WriteFile(WriteFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
WriteFile& WriteFile::operator=(WriteFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}
WriteFile::~WriteFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<WriteFile> WriteFile::create_new(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    WriteFile f;
    f.fd_ = fd;
    return f;
}

Result<> WriteFile::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<> WriteFile::flush_to_disk() {
    if (::fsync(fd_) != 0) return std::unexpected(last_error());
    return {};
}

Result<> WriteFile::close() {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(last_error());
    return {};
}

std::string random_alnum(std::size_t count) {
    static constexpr char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += chars[pick(rng)];
    return out;
}

Result<TempFile> create_temp_file(const std::string& folder, std::string_view prefix) {
    for (int attempt = 0;; ++attempt) {
        std::string path = join(folder, std::string(prefix) + random_alnum(6));
        auto f = WriteFile::create_new(path);
        if (f) return TempFile{path, std::move(*f)};
        if (f.error().kind != common::ErrorKind::already_exists || attempt >= 100) return std::unexpected(f.error());
    }
}

Result<std::string> create_temp_folder(const std::string& folder, std::string_view prefix) {
    for (int attempt = 0;; ++attempt) {
        std::string path = join(folder, std::string(prefix) + random_alnum(6));
        auto r = create_folder(path);
        if (r) return path;
        if (r.error().kind != common::ErrorKind::already_exists || attempt >= 100) return std::unexpected(r.error());
    }
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}
ExclusiveFileLock::~ExclusiveFileLock() { release(); }

Result<ExclusiveFileLock> ExclusiveFileLock::try_acquire(const std::string& path, bool& held_elsewhere) {
    held_elsewhere = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) held_elsewhere = true;
        return std::unexpected(error_of(code));
    }
    ExclusiveFileLock l;
    l.fd_ = fd;
    return l;
}

void ExclusiveFileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
