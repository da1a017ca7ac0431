#pragma once
// Small text helpers shared by every area.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Inline: the name matching of the mod library calls it for every character it compares.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

// Unicode White_Space (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_unicode_space(char32_t c);
// Trims Unicode White_Space from both ends of UTF-8 text (invalid bytes are kept as they are).
std::string_view trim_unicode(std::string_view s);
std::string_view trim_start_unicode(std::string_view s);
std::string_view trim_end_unicode(std::string_view s);
// ASCII-only trim (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii(std::string_view s);

bool is_valid_utf8(std::string_view s);
// Decodes UTF-8, putting U+FFFD in place of each invalid sequence (the maximal-subpart rule).
std::string utf8_lossy(std::string_view s);
// Text from outside (a file name, an argument) for a message: invalid UTF-8 replaced as by utf8_lossy, and
// the control characters (U+0000 to U+001F, U+007F to U+009F) escaped, so that none can break the message's
// line or reach a terminal as a control code: \0, \t, \n, \r, and the others as \u{1B}.
std::string printable(std::string_view s);
void utf8_append(std::string& out, char32_t c);
// Decodes UTF-16 code units (surrogate pairs joined); a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::u16string& s);

std::vector<std::string_view> split(std::string_view s, char sep);

}  // namespace common
