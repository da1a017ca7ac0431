#pragma once
// The journal `index.json` of the rollback folder: the digest of the launcher that must run after the
// update, and every destination the update touches with the digest of its old file (none: no file).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace updater {

struct JournalEntry {
    std::string path;                     // components joined by backslashes
    std::optional<std::string> old_sha;  // none: no file stood there
};

struct Journal {
    std::string launcher_sha;
    std::vector<JournalEntry> files;
};

// {"launcher_sha":"…","files":[["sorvane.exe","…"],["docs\\a.md",null]]}: no white space, no final
// newline. A path that is not valid UTF-8 fails with "path contains invalid UTF-8 characters".
common::Result<std::string> write_journal(const Journal& journal);
// One JSON value, white space around it; an object with both keys (other keys ignored, none twice), or the
// array [launcher_sha, files]. Errors are the JSON reader's messages with their positions.
common::Result<Journal> parse_journal(std::string_view text);

}  // namespace updater
