#include "platform/env.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "errors.hpp"
#include "platform/path.hpp"

extern char** environ;

namespace platform {

std::optional<std::string> get_env(const std::string& name) {
    const char* v = ::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::vector<std::pair<std::string, std::string>> list_env() {
    std::vector<std::pair<std::string, std::string>> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        out.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return out;
}

void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

common::Result<std::string> current_exe() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::unexpected(posix::last_error());
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

common::Result<std::string> current_dir() {
    std::vector<char> buf(PATH_MAX);
    if (!::getcwd(buf.data(), buf.size())) return std::unexpected(posix::last_error());
    return std::string(buf.data());
}

static common::Result<std::string> xdg_folder(const char* variable, const char* fallback_below_home) {
    if (auto v = get_env(variable); v && is_absolute(*v)) return *v;
    auto home = get_env("HOME");
    if (!home || home->empty()) return common::fail("The home folder is not known (HOME is not set)");
    return join(*home, fallback_below_home);
}

common::Result<std::string> roaming_app_data() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
common::Result<std::string> local_app_data() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::string system_temp_folder() {
    auto dir = get_env("TMPDIR");
    return dir && !dir->empty() ? *dir : std::string("/tmp");
}

}  // namespace platform
