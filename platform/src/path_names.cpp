// The parts of a file name, the same on every system once file_name has found the name.
#include "platform/path.hpp"

namespace platform {

std::optional<std::string> extension(std::string_view path) {
    auto name = file_name(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string file_stem(std::string_view path) {
    auto name = file_name(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace platform
