#pragma once
// Links and junctions made for the Windows tests (built into the tests only). Each returns false when the
// system cannot make one here (no privilege, developer mode off, a file system or an emulator without
// reparse points); the test that needs it is skipped then.

#include <string>

namespace platform_test {

// `link` becomes a symbolic link to `target`, marked as one to a folder when `folder`.
bool make_symbolic_link(const std::string& target, const std::string& link, bool folder);
// `link` becomes a new junction (a mount point) to the existing folder `target`.
bool make_junction(const std::string& target, const std::string& link);

}  // namespace platform_test
