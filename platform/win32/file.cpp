#include "platform/file.hpp"

#include <windows.h>

#include <fmt/format.h>

#include "errors.hpp"
#include "file_handles.hpp"
#include "wide.hpp"

namespace platform {

using win32::error_of;
using win32::last_error;
using win32::UniqueHandle;

namespace win32 {

namespace {

// Every open of a file lets others read, write, rename and delete it meanwhile, as elsewhere: a log that
// is appended to can be followed, moved aside or deleted by another program, and a temporary file can be
// renamed into place while it is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A pipe, a device or a console where a file is read or written: it could block, never end, or take the
// bytes away.
common::Error not_a_regular_file(const std::string& path) {
    auto error = common::make_error(fmt::format("{} is not a regular file", path));
    error.kind = common::ErrorKind::invalid_input;
    return error;
}

}  // namespace

common::Result<UniqueHandle> open_regular_file(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    auto p = os_path(path);
    if (!p) return std::unexpected(p.error());
    UniqueHandle h(
        CreateFileW(p->c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    if (!h.valid()) return std::unexpected(last_error());  // a folder: "access denied"
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return std::unexpected(not_a_regular_file(path));
    return h;
}

}  // namespace win32

namespace {

common::Error closed_error() { return error_of(ERROR_INVALID_HANDLE); }

// One call of ReadFile moves at most this much.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

struct File::Native {
    UniqueHandle handle;
};

File::File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() = default;

bool File::is_open() const { return native_ && native_->handle.valid(); }

common::Result<File> File::open_read(const std::string& path) {
    auto h = win32::open_regular_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!h) return std::unexpected(h.error());
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*h)});
    return f;
}

common::Result<File> File::create_new(const std::string& path) {
    auto h = win32::open_regular_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (!h) return std::unexpected(h.error());
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*h)});
    return f;
}

common::Result<File> File::open_append(const std::string& path) {
    // Append access alone: every write lands at the end of the file, whoever else writes to it.
    auto h = win32::open_regular_file(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS);
    if (!h) return std::unexpected(h.error());
    File f;
    f.native_ = std::make_unique<Native>(Native{std::move(*h)});
    return f;
}

common::Result<std::size_t> File::read(std::span<char> buffer) {
    if (!is_open()) return std::unexpected(closed_error());
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(buffer.size() < kMaxTransfer ? buffer.size() : kMaxTransfer);
    if (!ReadFile(native_->handle.get(), buffer.data(), want, &n, nullptr)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return std::size_t{0};
        return std::unexpected(error_of(code));
    }
    return static_cast<std::size_t>(n);
}

common::Result<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) const {
    if (!is_open()) return std::unexpected(closed_error());
    HANDLE h = native_->handle.get();
    // A read at an offset moves the position of a synchronous handle: it is put back afterwards.
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(h, zero, &position, FILE_CURRENT)) return std::unexpected(last_error());
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(buffer.size() < kMaxTransfer ? buffer.size() : kMaxTransfer);
    const BOOL ok = ReadFile(h, buffer.data(), want, &n, &at);
    const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    if (!ok) {
        if (code == ERROR_HANDLE_EOF) return std::size_t{0};
        return std::unexpected(error_of(code));
    }
    return static_cast<std::size_t>(n);
}

common::Result<> File::write_all(std::string_view bytes) {
    if (!is_open()) return std::unexpected(closed_error());
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() < kMaxTransfer ? bytes.size() : kMaxTransfer);
        if (!WriteFile(native_->handle.get(), bytes.data(), want, &n, nullptr)) return std::unexpected(last_error());
        if (n == 0) return std::unexpected(error_of(ERROR_WRITE_FAULT));
        bytes.remove_prefix(n);
    }
    return {};
}

common::Result<> File::rewind() {
    if (!is_open()) return std::unexpected(closed_error());
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(native_->handle.get(), zero, nullptr, FILE_BEGIN)) return std::unexpected(last_error());
    return {};
}

common::Result<std::uint64_t> File::size() const {
    if (!is_open()) return std::unexpected(closed_error());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native_->handle.get(), &size)) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(size.QuadPart);
}

common::Result<> File::flush_to_disk() {
    if (!is_open()) return std::unexpected(closed_error());
    if (!FlushFileBuffers(native_->handle.get())) return std::unexpected(last_error());
    return {};
}

common::Result<> File::close() {
    if (!native_) return {};
    HANDLE h = native_->handle.release();
    native_.reset();
    if (h != nullptr && !CloseHandle(h)) return std::unexpected(last_error());
    return {};
}

}  // namespace platform
