#pragma once
// Symbolic links made by the tests. Each returns false when no link can be made on this system; a test
// that needs one is then skipped with kNoLinksHere. Where links can be made, a failure throws.

#include <string>

namespace testing_support {

// `link` becomes a link to the folder `target` (a target that is not absolute is taken from the link's
// own folder, as the system reads it).
bool make_folder_link(const std::string& target, const std::string& link);
// `link` becomes a link to the file `target` (which may be missing: a dangling link).
bool make_file_link(const std::string& target, const std::string& link);

// Why a test that needs a link was skipped.
extern const char* const kNoLinksHere;

}  // namespace testing_support
