#include "lib/load_order.hpp"

#include <unordered_set>

#include "common/text.hpp"
#include "lib/folder_layout.hpp"
#include "lib/mod_names.hpp"
#include "platform/atomic_write.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace modman {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text's lines without the leading byte order marks, each trimmed of Unicode white space.
std::vector<std::string_view> trimmed_lines(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<std::string_view> lines;
    for (auto line : common::split(text, '\n')) lines.push_back(common::trim_unicode(line));
    return lines;
}

}  // namespace

ModResult<std::string> read_load_order_text(const std::string& mods_dir) {
    auto bytes = platform::read_file(platform::join(mods_dir, kLoadOrderFile));
    if (!bytes) {
        auto error = from_os_error(bytes.error());
        if (error.kind == ModErrorKind::NotFound) return std::string();
        return std::unexpected(error);
    }
    return common::utf8_lossy(*bytes);
}

std::vector<std::string> parse_load_order(std::string_view text) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;  // lower-cased names
    for (auto line : trimmed_lines(text)) {
        if (line.empty() || line.starts_with('#')) continue;
        if (seen.insert(common::ascii_lower(line)).second) names.emplace_back(line);
    }
    return names;
}

std::vector<std::string> load_order(const std::string& mods_dir) {
    auto text = read_load_order_text(mods_dir);
    if (!text) return {};
    return parse_load_order(*text);
}

std::string compose_load_order(std::string_view previous_text, const std::vector<std::string>& names) {
    std::vector<std::string_view> lines;
    for (auto line : trimmed_lines(previous_text))
        if (line.starts_with('#')) lines.push_back(line);
    if (lines.empty()) lines.push_back(kLoadOrderHeader);
    // A name that would not read back as itself (a comment, a trimmed or split line) is left out: its file
    // stays unlisted, where it was, instead of leaving a stale line behind with every rewrite.
    for (const auto& name : names)
        if (reads_back_as_load_order_line(name)) lines.push_back(name);
    std::string out;
    for (auto line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

ModResult<> write_load_order(const std::string& mods_dir, std::string_view previous_text,
                             const std::vector<std::string>& names) {
    auto target = platform::join(mods_dir, kLoadOrderFile);
    // A link is replaced, never written through: the new file is renamed over the entry itself.
    if (auto r = platform::write_atomic(target, compose_load_order(previous_text, names), kTempFilePrefix); !r)
        return os_fail(r.error());
    return {};
}

}  // namespace modman
