#include "testing/links.hpp"

#include <filesystem>
#include <system_error>

namespace testing_support {

#ifdef _WIN32
// A MinGW program has no std::filesystem links (the library reports "Function not implemented"), and under
// Wine the system calls that make them do nothing (CreateSymbolicLinkW reports success and makes nothing;
// FSCTL_SET_REPARSE_POINT, which makes a junction, is refused).
const char* const kNoLinksHere =
    "Wine: no symbolic link or junction can be made (CreateSymbolicLinkW makes nothing, junctions are refused)";

bool make_folder_link(const std::string&, const std::string&) { return false; }
bool make_file_link(const std::string&, const std::string&) { return false; }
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
