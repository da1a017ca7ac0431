#pragma once
// Links and junctions made for the Windows tests (built into the test support only). Each returns false
// when the system cannot make one here (no privilege, developer mode off, a file system or an emulator
// without reparse points); the test that needs it is skipped then.

#include <string>

namespace platform_test {

// `link` becomes a symbolic link to `target`, marked as one to a folder when `folder`; a relative target is
// read from the link's own folder.
bool make_symbolic_link(const std::string& target, const std::string& link, bool folder);
// `link` becomes a new junction (a mount point) to the existing folder `target`.
bool make_junction(const std::string& target, const std::string& link);

}  // namespace platform_test
