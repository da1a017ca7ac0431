#include "testing/links.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/absolute_path.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"

#ifdef _WIN32
#include "windows_links.hpp"
#endif

namespace testing_support {

#ifdef _WIN32
// A MinGW program has no std::filesystem links ("Function not implemented"): on Windows itself links are
// made through the system (platform/win32/testing): a symbolic link where the privilege or developer mode
// allows one, else, to a folder, a junction. Under Wine those calls do nothing: CreateSymbolicLinkW reports
// success and makes nothing, and FSCTL_SET_REPARSE_POINT, which makes a junction, is refused. Wine shows a
// Unix link to a folder as a reparse point, though, so under Wine a folder link is made as a Unix link by the
// Linux program ln. A Unix link to a file looks like the file itself there, so file links cannot be made.
const char* const kNoLinksHere =
    "no link to a file can be made here (on Windows a symbolic link needs developer mode or the privilege; "
    "under Wine CreateSymbolicLinkW makes nothing and a Unix link to a file looks like the file)";

namespace {

// Under Wine, the Unix path of a Windows path with a drive letter: <prefix>/dosdevices/<drive>:/<rest>.
std::optional<std::string> unix_path(const std::string& path, const std::string& prefix) {
    if (path.size() < 3 || path[1] != ':' || !platform::is_separator(path[2])) return std::nullopt;
    char drive = path[0];
    if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
    std::string out = prefix + "/dosdevices/" + drive + ":/" + path.substr(3);
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

bool make_folder_link(const std::string& target, const std::string& link) {
    auto parent = platform::parent(link);
    // A junction holds an absolute target; a symbolic link reads a relative one from its own folder.
    const std::string absolute_target =
        platform::is_absolute(target) || !parent ? target : platform::join(*parent, target);
    if (platform_test::make_symbolic_link(target, link, true) || platform_test::make_junction(absolute_target, link))
        return true;
    // Set by whoever runs the tests under Wine; never on Windows itself.
    auto prefix = platform::get_env("WINEPREFIX");
    if (!prefix || prefix->empty()) return false;
    auto full = platform::absolute_path(absolute_target);
    auto link_full = platform::absolute_path(link);
    if (!full || !link_full) return false;
    auto t = unix_path(*full, *prefix);
    auto l = unix_path(*link_full, *prefix);
    if (!t || !l) return false;
    platform::RunRequest ln;
    ln.argv = {"Z:\\usr\\bin\\ln", "-s", *t, *l};
    ln.timeout_ms = 20000;
    // Wine starts the Linux program but cannot hand it a suspended start (its run then reports an invalid
    // handle while the program goes on), so the link itself tells when it is done.
    (void)platform::run_captured(ln);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::is_link(link)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool make_file_link(const std::string& target, const std::string& link) {
    return platform_test::make_symbolic_link(target, link, false);
}
#else
// Links always work here: a failure to make one fails the test rather than skipping it.
const char* const kNoLinksHere = "no symbolic links here";

bool make_folder_link(const std::string& target, const std::string& link) {
    std::filesystem::create_directory_symlink(target, link);
    return true;
}

bool make_file_link(const std::string& target, const std::string& link) {
    std::filesystem::create_symlink(target, link);
    return true;
}
#endif

}  // namespace testing_support
