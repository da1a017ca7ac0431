// File-system helpers written on top of the primitives each operating system implements.

#include <algorithm>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace platform {

Result<> check_os_path(std::string_view path) {
    auto refused = [](std::string message) {
        auto error = common::make_error(std::move(message));
        error.kind = common::ErrorKind::invalid_input;
        return std::unexpected(std::move(error));
    };
    if (path.find('\0') != std::string_view::npos) return refused("path contains a NUL character");
    if (!path_length_fits(path))
        return refused(fmt::format("path is longer than the system allows (at most {})", path_length_limit()));
    return {};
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

Result<> create_folders(const std::string& path) {
    if (path.empty()) return {};
    if (auto r = check_os_path(path); !r) return r;
    // Up from the path to the nearest folder that exists, shortening one copy in place and noting where
    // each missing level ends; then down again, each level made by putting its name back.
    std::string level = path;
    std::vector<std::size_t> missing;
    while (!is_folder(level)) {
        missing.push_back(level.size());
        auto up = parent_length(level);
        if (!up || *up == 0 || *up >= level.size()) break;
        level.resize(*up);
    }
    for (auto end = missing.rbegin(); end != missing.rend(); ++end) {
        level.append(path, level.size(), *end - level.size());
        if (auto r = create_folder(level); !r) {
            // Another creator may have made it in the meantime.
            if (r.error().kind == common::ErrorKind::already_exists && is_folder(level)) continue;
            return r;
        }
    }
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

Result<std::string> read_file(const std::string& path, std::uint64_t max_bytes) {
    auto too_large = [&] {
        auto error = common::make_error(max_bytes % (std::uint64_t{1} << 20) == 0
                                            ? fmt::format("{} is larger than {} MiB", path, max_bytes >> 20)
                                            : fmt::format("{} is larger than {} bytes", path, max_bytes));
        error.kind = common::ErrorKind::invalid_input;
        return std::unexpected(std::move(error));
    };
    auto file = File::open_read(path);
    if (!file) return std::unexpected(file.error());
    auto size = file->size();
    if (!size) return std::unexpected(size.error());
    if (*size > max_bytes) return too_large();
    std::string out;
    out.reserve(static_cast<std::size_t>(*size));
    char buffer[65536];
    for (;;) {
        auto n = file->read(buffer);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return out;
        // A file that grows while it is read (or claims no size, as some system files do) is held to the
        // limit all the same.
        if (out.size() + *n > max_bytes) return too_large();
        out.append(buffer, *n);
    }
}

Result<> copy_file_new(const std::string& from, const std::string& to) {
    auto bytes = read_file(from, std::numeric_limits<std::uint64_t>::max());
    if (!bytes) return std::unexpected(bytes.error());
    auto f = File::create_new(to);
    if (!f) return std::unexpected(f.error());
    auto w = f->write_all(*bytes);
    if (w) w = f->close();
    if (!w) {
        (void)f->close();
        (void)remove_file(to);
        return w;
    }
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

Result<std::string> create_temp_folder(const std::string& folder, std::string_view prefix) {
    for (int attempt = 0;; ++attempt) {
        std::string path = join(folder, std::string(prefix) + random_alnum(6));
        auto r = create_folder(path);
        if (r) return path;
        if (r.error().kind != common::ErrorKind::already_exists || attempt >= 100) return std::unexpected(r.error());
    }
}

Result<ExclusiveFileLock> ExclusiveFileLock::acquire_within(const std::string& path, std::chrono::milliseconds limit,
                                                            bool& held_elsewhere) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        auto lock = try_acquire(path, held_elsewhere);
        if (lock || !held_elsewhere || std::chrono::steady_clock::now() >= deadline) return lock;
        std::this_thread::sleep_for(pause);
        // Short pauses first: the usual holder is done within milliseconds.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace platform
