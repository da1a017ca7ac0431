#include "testing/temp_dir.hpp"

#include <stdexcept>

#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace testing_support {

std::string deep_path(const std::string& base, std::size_t length) {
    std::string path = base;
    while (path.size() + 2 <= length) {
        path += platform::separator();
        path += 'a';
    }
    if (path.size() < length) path += 'b';
    return path;
}

std::string native(std::string_view relative) {
    std::string out(relative);
    for (auto& c : out)
        if (c == '/') c = platform::separator();
    return out;
}

TempDir::TempDir() {
    auto made = platform::create_temp_folder(platform::system_temp_folder(), "sorvane-test-");
    if (!made) throw std::runtime_error("cannot create a temporary folder: " + made.error().text());
    // Canonical, so that tests comparing paths see the same spelling as the code under test.
    path_ = platform::canonical(*made).value_or(*made);
}

TempDir::~TempDir() { (void)platform::remove_tree(path_); }

std::string TempDir::at(std::string_view relative) const { return platform::join(path_, native(relative)); }

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::string p = at(relative);
    if (auto parent = platform::parent(p)) (void)platform::create_folders(*parent);
    auto f = platform::File::create_new(p + ".part");
    if (!f) throw std::runtime_error("cannot write " + p + ": " + f.error().text());
    (void)f->write_all(bytes);
    (void)f->close();
    if (!platform::rename_replace(p + ".part", p)) throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempDir::mkdir(std::string_view relative) const {
    std::string p = at(relative);
    (void)platform::create_folders(p);
    return p;
}

std::string TempDir::read(std::string_view relative) const {
    auto bytes = platform::read_file(at(relative));
    return bytes ? *bytes : std::string("<missing>");
}

}  // namespace testing_support
