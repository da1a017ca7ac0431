#include "platform/temp_file.hpp"

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

namespace {
common::Error named(common::Error cause, const std::string& path) {
    common::Error e;
    e.kind = cause.kind;
    e.chain.push_back(fmt::format("{} at path \"{}\"", cause.text(), path));
    return e;
}
}  // namespace

ScratchFile::ScratchFile(ScratchFile&& o) noexcept : path_(std::move(o.path_)), file_(std::move(o.file_)) {
    o.path_.clear();
}

ScratchFile& ScratchFile::operator=(ScratchFile&& o) noexcept {
    if (this != &o) {
        discard();
        path_ = std::move(o.path_);
        file_ = std::move(o.file_);
        o.path_.clear();
    }
    return *this;
}

ScratchFile::~ScratchFile() { discard(); }

void ScratchFile::discard() {
    (void)file_.close();
    if (!path_.empty()) (void)remove_file(path_);
    path_.clear();
}

namespace {
// A new file `<folder>/<prefix>` + 6 random letters and digits; a taken name is retried with new ones.
// On failure `path` holds the last name tried.
common::Result<File> create_exclusive(const std::string& folder, std::string_view prefix, std::string& path) {
    for (int attempt = 0;; ++attempt) {
        path = join(folder, std::string(prefix) + random_alnum(6));
        auto f = File::create_new(path);
        if (f || f.error().kind != common::ErrorKind::already_exists || attempt >= 100) return f;
    }
}
}  // namespace

common::Result<ScratchFile> ScratchFile::create(const std::string& folder, std::string_view prefix) {
    std::string path;
    auto f = create_exclusive(folder, prefix, path);
    if (!f) return std::unexpected(named(f.error(), path));
    return ScratchFile(std::move(path), std::move(*f));
}

common::Result<ScratchFile> ScratchFile::create_bare(const std::string& folder, std::string_view prefix) {
    std::string path;
    auto f = create_exclusive(folder, prefix, path);
    if (!f) return std::unexpected(f.error());
    return ScratchFile(std::move(path), std::move(*f));
}

common::Error ScratchFile::at_path(common::Error cause) const { return named(std::move(cause), path_); }

common::Result<std::size_t> ScratchFile::read(std::span<char> buffer) {
    auto n = file_.read(buffer);
    if (!n) return std::unexpected(at_path(n.error()));
    return n;
}

common::Result<> ScratchFile::write_all(std::string_view bytes) {
    auto r = file_.write_all(bytes);
    if (!r) return std::unexpected(at_path(r.error()));
    return r;
}

common::Result<> ScratchFile::rewind() {
    auto r = file_.rewind();
    if (!r) return std::unexpected(at_path(r.error()));
    return r;
}

common::Result<> ScratchFile::flush_to_disk() { return file_.flush_to_disk(); }

common::Result<> ScratchFile::persist(const std::string& target) {
    auto r = rename_replace(path_, target);
    if (!r) {
        common::Error e;
        e.kind = r.error().kind;
        e.chain.push_back(fmt::format("failed to persist temporary file: {}", r.error().text()));
        return std::unexpected(std::move(e));
    }
    path_.clear();
    (void)file_.close();
    return {};
}

}  // namespace platform
