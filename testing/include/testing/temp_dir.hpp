#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// A relative path written with '/' in the host's own form ('\\' between the parts on Windows).
std::string native(std::string_view relative);

// `base` and as many one-letter levels below it as make `length` characters in all.
std::string deep_path(const std::string& base, std::size_t length);

// Created in the system's folder for temporary files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `<path>/<relative>`, the separators of `relative` in the host's form (see native)
    std::string at(std::string_view relative) const;
    // Writes a file below the folder (creating folders on the way) and returns its full path.
    std::string write(std::string_view relative, std::string_view bytes) const;
    // Creates a folder below the folder and returns its full path.
    std::string mkdir(std::string_view relative) const;
    // The file's bytes, or "<missing>" when it cannot be read.
    std::string read(std::string_view relative) const;

private:
    std::string path_;
};

}  // namespace testing_support
