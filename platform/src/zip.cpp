/*
 * Reads ZIP archives through libzip on top of a File that is already open. ZipArchive::open wraps
 * the File in a callback source, and libzip fetches its bytes through that callback. Members are
 * opened by index, a name being turned into an index first, and come back as a ZipMember that
 * hands out the decompressed bytes in pieces. The File is held by address, so it must stay open
 * and in place for as long as the archive is used.
 */
#include "platform/zip.hpp"

#include <zip.h>

#include <fmt/format.h>

namespace platform {

namespace {

std::string zip_text(zip_error_t* error) { return zip_error_strerror(error); }

// For codes that come without a zip_error_t. The text may live inside the error object, so it is
// copied before zip_error_fini releases it.
std::string zip_code_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// A read-only, seekable libzip source over an open file, read with positioned reads.
struct FileSource {
    // Borrowed: freeing the source leaves the File open.
    const File* file = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    zip_error_t error;
};

// libzip drives this callback, and the meaning of data and length depends on the command. After a
// -1 it asks for the details with ZIP_SOURCE_ERROR, so a failing branch has to fill src->error
// first.
zip_int64_t file_source(void* user, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* src = static_cast<FileSource*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN: src->position = 0; return 0;
        case ZIP_SOURCE_READ: {
            // Clamping the position first keeps the unsigned subtraction from wrapping. With size
            // 100, position 90 and length 64, left is 10 and so is want.
            std::uint64_t left = src->size - std::min(src->position, src->size);
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
            auto n = src->file->read_at(src->position, std::span<char>(static_cast<char*>(data), want));
            if (!n) {
                zip_error_set(&src->error, ZIP_ER_READ, 0);
                return -1;
            }
            src->position += *n;
            return static_cast<zip_int64_t>(*n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &src->error);
            if (!st) return -1;
            zip_stat_init(st);
            // libzip ignores a field whose valid bit is not set, so the size goes together with
            // its bit.
            st->size = src->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&src->error, data, length);
        case ZIP_SOURCE_FREE:
            // The last command for this source, which has owned src since it was created.
            zip_error_fini(&src->error);
            delete src;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Works out the target from the offset and origin in data; one outside 0 to size gives
            // -1 with the error already set.
            zip_int64_t next = zip_source_seek_compute_offset(src->position, src->size, data, length, &src->error);
            if (next < 0) return -1;
            src->position = static_cast<std::uint64_t>(next);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(src->position);
        // libzip has to seek because the central directory of a ZIP file lies at its end.
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default: zip_error_set(&src->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        // Nothing is written back, so the archive is discarded, which also releases its source and
        // the FileSource.
        if (archive) zip_discard(archive);
    }
};

struct ZipMember::Handle {
    zip_file_t* file = nullptr;
    ~Handle() {
        if (file) zip_fclose(file);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here, where Handle is complete, because unique_ptr needs the full type to delete it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

common::Result<ZipArchive> ZipArchive::open(const File& file) {
    auto size = file.size();
    if (!size) return std::unexpected(size.error());
    auto* src = new FileSource{&file, *size, 0, {}};
    zip_error_init(&src->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(file_source, src, &error);
    if (!source) {
        // No source exists that could run ZIP_SOURCE_FREE, so src is released by hand.
        zip_error_fini(&src->error);
        delete src;
        std::string text = zip_text(&error);
        zip_error_fini(&error);
        return common::fail(text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // After a failed open the source still belongs to the caller; after a successful one the
    // archive owns it.
    if (!archive) {
        zip_source_free(source);  // frees `src` too
        std::string text = zip_text(&error);
        zip_error_fini(&error);
        return common::fail(text);
    }
    zip_error_fini(&error);
    auto handle = std::make_unique<Handle>();
    handle->archive = archive;
    return ZipArchive(std::move(handle));
}

std::size_t ZipArchive::count() const {
    zip_int64_t n = zip_get_num_entries(handle_->archive, 0);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

common::Result<ZipEntry> ZipArchive::entry(std::size_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // The raw flag keeps the name's stored bytes, the same form that find compares.
    if (zip_stat_index(handle_->archive, index, ZIP_FL_ENC_RAW, &st) != 0)
        return common::fail(zip_text(zip_get_error(handle_->archive)));
    ZipEntry e;
    if (st.valid & ZIP_STAT_NAME) e.name = st.name;
    if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
    if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
    return e;
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
    // Each stored name is compared as it is: libzip's own lookup goes through the names converted from
    // CP437, which misses a stored name that is not UTF-8, and it would end the given name at a NUL.
    const std::size_t n = count();
    for (std::size_t i = 0; i < n; ++i) {
        const char* stored = zip_get_name(handle_->archive, i, ZIP_FL_ENC_RAW);
        // With duplicate names the lowest index wins.
        if (stored && name == stored) return i;
    }
    return std::nullopt;
}

common::Result<ZipMember> ZipArchive::open_member(std::size_t index) {
    auto e = entry(index);
    if (!e) return std::unexpected(e.error());
    // Stored and Deflate members only, whatever else this build of the library could read.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(handle_->archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD) &&
        st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        return common::fail(zip_code_text(ZIP_ER_COMPNOTSUPP));
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    if (!file) return common::fail(zip_text(zip_get_error(handle_->archive)));
    auto handle = std::make_unique<ZipMember::Handle>();
    handle->file = file;
    return ZipMember(std::move(handle), std::move(*e));
}

common::Result<ZipMember> ZipArchive::open_member(std::string_view name) {
    auto index = find(name);
    if (!index) return common::fail(zip_code_text(ZIP_ER_NOENT));
    return open_member(*index);
}

// left_ is set from entry_ because the parameter has been moved from, so entry_ must be declared
// before left_.
ZipMember::ZipMember(std::unique_ptr<Handle> handle, ZipEntry entry)
    : handle_(std::move(handle)), entry_(std::move(entry)), left_(entry_.size) {}
ZipMember::ZipMember(ZipMember&&) noexcept = default;
ZipMember& ZipMember::operator=(ZipMember&&) noexcept = default;
ZipMember::~ZipMember() = default;

common::Error ZipMember::damaged(std::string_view why) const {
    return common::make_error(fmt::format("The archive member {} is damaged ({})", entry_.name, why));
}

// Call this until it returns 0 for a non-empty buffer, as only that call confirms the size and
// checksum. A 10-byte member read into a 4-byte buffer gives 4, 4, 2 and then 0. An empty buffer
// also gives 0 but checks nothing.
common::Result<std::size_t> ZipMember::read(std::span<char> buffer) {
    if (ended_ || buffer.empty()) return std::size_t{0};
    zip_file_t* file = handle_->file;
    if (left_ > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_));
        zip_int64_t n = zip_fread(file, buffer.data(), want);
        if (n < 0) return std::unexpected(damaged(zip_text(zip_file_get_error(file))));
        if (n == 0) return std::unexpected(damaged(fmt::format("it ends {} bytes before its declared size", left_)));
        left_ -= static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }
    // The declared size is reached: the stream must end here, and its end checks the CRC-32.
    char extra;
    zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0) return std::unexpected(damaged(zip_text(zip_file_get_error(file))));
    if (n > 0) return std::unexpected(damaged("it holds more data than declared"));
    // Cleared before the close: zip_fclose frees the file even when it reports an error, and
    // ~Handle would otherwise close it again.
    handle_->file = nullptr;
    int rc = zip_fclose(file);
    if (rc != 0) return std::unexpected(damaged(zip_code_text(rc)));
    ended_ = true;
    return std::size_t{0};
}

}  // namespace platform
