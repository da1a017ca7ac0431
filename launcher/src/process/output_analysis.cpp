#include "process/output_analysis.hpp"

#include <algorithm>
#include <charconv>

#include "common/text.hpp"

namespace process {

namespace {

// The code point at `i` of UTF-8 text and its length in bytes (a stray byte counts as itself).
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (i + len > s.size()) len = 1;
    if (len == 1) return {b, 1};
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, len};
}

// The first run of non-white-space characters.
std::string_view first_token(std::string_view s) {
    s = common::trim_start_unicode(s);
    std::size_t i = 0;
    while (i < s.size()) {
        auto [cp, len] = decode_at(s, i);
        if (common::is_unicode_space(cp)) break;
        i += len;
    }
    return s.substr(0, i);
}

// Whether `text` begins with `prefix` (lower case) whatever the case of its letters A to Z.
bool starts_with_lower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (common::ascii_lower(text[i]) != prefix[i]) return false;
    return true;
}

// Every marker searched for inside a line begins with d ("dxgi_removal_reason="), p ("panicked at ",
// "prepare-shaders") or k ("keln: unhandled exception"), in either case: a line without one of these
// letters holds none, and most lines are such, so they are not copied to lower case at all.
bool may_hold_marker(std::string_view text) {
    for (char c : text) {
        const char lower = common::ascii_lower(c);
        if (lower == 'd' || lower == 'p' || lower == 'k') return true;
    }
    return false;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void find_removal_reason(std::string_view lower, RunOutcome& outcome) {
    if (outcome.removal_reason || lower.find("dxgi_removal_reason=") == std::string_view::npos) return;
    constexpr std::string_view marker = "; dxgi_removal_reason=0x";
    auto at = lower.find(marker);
    if (at == std::string_view::npos) return;
    auto digits = lower.substr(at + marker.size());
    std::size_t n = 0;
    while (n < digits.size() && is_hex_digit(digits[n])) ++n;
    if (n != 8) return;
    std::uint32_t value = 0;
    std::from_chars(digits.data(), digits.data() + n, value, 16);
    if (value >= 0x80000000u) outcome.removal_reason = value;
}

void find_panic(std::string_view text, std::string_view lower, RunOutcome& outcome) {
    if (outcome.panic_text) return;
    auto at = lower.find("panicked at ");
    if (at == std::string_view::npos) return;
    outcome.panic_text = std::string(common::trim_unicode(text.substr(at)));
}

std::string exception_line(std::string_view text) {
    auto line = common::trim_unicode(text);
    while (line.starts_with("keln: ")) line.remove_prefix(6);
    return std::string(line);
}

// `lower` is the line's lower-case copy, or none when the line cannot hold a marker.
void collect_exception(std::string_view text, std::optional<std::string_view> lower, RunOutcome& outcome) {
    auto& lines = outcome.exception_lines;
    if (lines.empty()) {
        if (lower && lower->find("keln: unhandled exception") != std::string_view::npos)
            lines.push_back(exception_line(text));
        return;
    }
    // Lowering changes only A to Z, so the text trims as its copy does.
    if (lines.size() < 4 && starts_with_lower(common::trim_start_unicode(text), "title said:"))
        lines.push_back(exception_line(text));
}

void note_unknown_subcommand(std::string_view lower, RunOutcome& outcome) {
    if (lower.find("prepare-shaders") == std::string_view::npos) return;
    for (std::string_view complaint :
         {"unrecognized subcommand", "unknown command", "unexpected argument", "unknown subcommand"}) {
        if (lower.find(complaint) != std::string_view::npos) {
            outcome.unrecognized_subcommand = true;
            return;
        }
    }
}

void read_progress(std::string_view text, ProcessStatus& status, std::optional<std::string>& pending_message) {
    // Most lines are none of these: the trimmed text of one begins as the text does after its leading space,
    // so a line that begins with a printable ASCII character (no space) other than P, p, C or c is none.
    if (!text.empty()) {
        const char first = text.front();
        if (first > ' ' && first <= '~' && first != 'P' && first != 'p' && first != 'C' && first != 'c') return;
    }
    const auto start = common::trim_start_unicode(text);
    if (!start.starts_with("PROGRESS ") && !start.starts_with("programs ") && !starts_with_lower(text, "containers ") &&
        !starts_with_lower(text, "programs "))
        return;
    auto trimmed = common::trim_end_unicode(start);
    std::optional<std::string_view> done_part, total_part;
    if (trimmed.starts_with("PROGRESS ")) {
        auto token = first_token(trimmed.substr(9));
        if (auto slash = token.find('/'); slash != std::string_view::npos) {
            done_part = token.substr(0, slash);
            total_part = token.substr(slash + 1);
        }
    } else if (trimmed.starts_with("programs ")) {
        auto rest = common::trim_unicode(trimmed.substr(9));
        constexpr std::string_view of = " translated of ";
        if (auto at = rest.find(of); at != std::string_view::npos) {
            done_part = rest.substr(0, at);
            total_part = first_token(rest.substr(at + of.size()));
        }
    }
    if (done_part && total_part) {
        auto done = parse_count(*done_part);
        auto total = parse_count(*total_part);
        if (done && total && *total != 0) {
            status.done = std::min(*done, *total);
            status.total = *total;
            pending_message = std::string(text);
            return;
        }
    }
    if (starts_with_lower(text, "containers ") || starts_with_lower(text, "programs "))
        pending_message = std::string(text);
}

}  // namespace

std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void analyse_line(std::string_view text, Kind kind, RunOutcome& outcome, ProcessStatus& status,
                  std::optional<std::string>& pending_message, std::string& lower) {
    std::optional<std::string_view> lowered;
    if (may_hold_marker(text)) {
        // Only A to Z change, so byte positions in the copy are those of the text.
        lower.assign(text);
        for (auto& c : lower) c = common::ascii_lower(c);
        lowered = lower;
        find_removal_reason(lower, outcome);
        find_panic(text, lower, outcome);
        note_unknown_subcommand(lower, outcome);
    }
    collect_exception(text, lowered, outcome);
    if (kind == Kind::shaders) read_progress(text, status, pending_message);
}

}  // namespace process
