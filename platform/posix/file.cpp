#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "descriptors.hpp"
#include "errors.hpp"

namespace platform {

using posix::error_of;
using posix::last_error;

namespace posix {

namespace {

// A pipe, a device or a socket where a file is read or written: it could block, never end, or take the
// bytes away.
common::Error not_a_regular_file(const std::string& path) {
    auto error = common::make_error(fmt::format("{} is not a regular file", path));
    error.kind = common::ErrorKind::invalid_input;
    return error;
}

}  // namespace

common::Result<UniqueFd> open_regular_file(const std::string& path, int flags) {
    if (auto r = refuse_nul(path); !r) return std::unexpected(r.error());
    // Without blocking: opening a FIFO would otherwise wait for the other end forever.
    UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        // Only a FIFO without a reader (opened for writing), a socket or a device without its driver.
        if (errno == ENXIO) return std::unexpected(not_a_regular_file(path));
        return std::unexpected(last_error());
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
    if (S_ISDIR(st.st_mode)) return std::unexpected(error_of(EISDIR));
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_a_regular_file(path));
    // Reads and writes of a regular file never wait anyway; the flag goes so that nothing else sees it.
    if (int mode = ::fcntl(fd.get(), F_GETFL); mode < 0 || ::fcntl(fd.get(), F_SETFL, mode & ~O_NONBLOCK) != 0)
        return std::unexpected(last_error());
    return fd;
}

}  // namespace posix

struct File::Native {
    posix::UniqueFd fd;
};

File::File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() = default;

bool File::is_open() const { return native_ && native_->fd.valid(); }

common::Result<File> File::open_read(const std::string& path) {
    auto fd = posix::open_regular_file(path, O_RDONLY);
    if (!fd) return std::unexpected(std::move(fd.error()));
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*fd)});
    return f;
}

common::Result<File> File::create_new(const std::string& path) {
    auto fd = posix::open_regular_file(path, O_RDWR | O_CREAT | O_EXCL);
    if (!fd) return std::unexpected(std::move(fd.error()));
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*fd)});
    return f;
}

common::Result<File> File::open_append(const std::string& path) {
    auto fd = posix::open_regular_file(path, O_WRONLY | O_CREAT | O_APPEND);
    if (!fd) return std::unexpected(std::move(fd.error()));
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*fd)});
    return f;
}

common::Result<std::size_t> File::read(std::span<char> buffer) {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    for (;;) {
        ssize_t n = ::read(native_->fd.get(), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(last_error());
    }
}

common::Result<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) const {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    for (;;) {
        ssize_t n = ::pread(native_->fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(last_error());
    }
}

common::Result<> File::write_all(std::string_view bytes) {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    while (!bytes.empty()) {
        ssize_t n = ::write(native_->fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

common::Result<> File::rewind() {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    if (::lseek(native_->fd.get(), 0, SEEK_SET) < 0) return std::unexpected(last_error());
    return {};
}

common::Result<std::uint64_t> File::size() const {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    struct stat st;
    if (::fstat(native_->fd.get(), &st) != 0) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(st.st_size);
}

common::Result<> File::flush_to_disk() {
    if (!is_open()) return std::unexpected(error_of(EBADF));
    if (::fsync(native_->fd.get()) != 0) return std::unexpected(last_error());
    return {};
}

common::Result<> File::close() {
    if (!native_) return {};
    int fd = native_->fd.release();
    native_.reset();
    if (fd >= 0 && ::close(fd) != 0) return std::unexpected(last_error());
    return {};
}

}  // namespace platform
