/*
 * Maps the accepted spellings of a key to one canonical name, so that lists can be compared and
 * written back in a single form. normalize_key_name tries single characters, hex codes, function
 * keys and number-pad keys by rule, and then looks for an exact match in the alias table. Callers
 * filter out the words for "no key" with is_unbound_value first, because normalize_key_name
 * refuses them as unsupported.
 */
#include "bindings/key_names.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "common/text.hpp"

namespace bindings {

namespace {

// Canonical name, then its accepted spellings (upper case; the canonical name upper-cased is among them).
struct KeyAlias {
    std::string_view name;
    // Slots a row does not fill are empty views, which the lookup skips.
    std::array<std::string_view, 3> forms;
};

// Spellings must be upper case, since they are compared with an upper-cased token. The size is
// fixed, so a new row means raising the count.
constexpr std::array<KeyAlias, 32> kAliases{{
    {"Up", {"UP"}},
    {"Down", {"DOWN"}},
    {"Left", {"LEFT"}},
    {"Right", {"RIGHT"}},
    {"Delete", {"DEL", "DELETE"}},
    {"Insert", {"INS", "INSERT"}},
    {"Home", {"HOME"}},
    {"End", {"END"}},
    {"PageUp", {"PGUP", "PAGEUP"}},
    {"PageDown", {"PGDN", "PAGEDOWN"}},
    {"Space", {"SPACE"}},
    {"Esc", {"ESC", "ESCAPE"}},
    {"CapsLock", {"CAPS", "CAPSLOCK"}},
    {"RAlt", {"RALT"}},
    {"LAlt", {"LALT"}},
    {"Alt", {"ALT"}},
    {"RCtrl", {"RCTRL"}},
    {"LCtrl", {"LCTRL"}},
    {"Ctrl", {"CTRL", "CONTROL"}},
    {"RShift", {"RSHIFT"}},
    {"LShift", {"LSHIFT"}},
    {"Shift", {"SHIFT"}},
    {"Enter", {"ENTER", "RETURN"}},
    {"Tab", {"TAB"}},
    {"Backspace", {"BKSP", "BACKSPACE"}},
    {"WheelUp", {"WHEELUP"}},
    {"WheelDown", {"WHEELDOWN"}},
    {"Mouse1", {"MOUSE1", "LMB"}},
    {"Mouse2", {"MOUSE2", "RMB"}},
    {"Mouse3", {"MOUSE3", "MMB"}},
    {"Mouse4", {"MOUSE4", "MB4", "XBUTTON1"}},
    {"Mouse5", {"MOUSE5", "MB5", "XBUTTON2"}},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads an 8-bit hexadecimal number the way the standard integer reader does: one leading "+" allowed,
// digits checked from left to right, an overflow reported at the digit that causes it.
common::Result<std::uint8_t> parse_hex_u8(std::string_view r) {
    if (r.empty()) return common::fail("cannot parse integer from empty string");
    if (r == "+" || r == "-") return common::fail("invalid digit found in string");
    if (r.front() == '+') r.remove_prefix(1);
    unsigned value = 0;
    for (char c : r) {
        int d = hex_digit(c);
        if (d < 0) return common::fail("invalid digit found in string");
        // "A2" gives 10, then 10 * 16 + 2 = 162. "1FF" gives 1, 31 and 511, which is over 255 and
        // fails at the last digit.
        value = value * 16 + static_cast<unsigned>(d);
        if (value > 0xFF) return common::fail("number too large to fit in target type");
    }
    return static_cast<std::uint8_t>(value);
}

// "F" followed by 1 to 12 (one leading "+" skipped, leading zeros allowed); 0 when it is no such key.
int function_key_number(std::string_view rest) {
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return 0;
    unsigned value = 0;
    for (char c : rest) {
        if (!is_digit(c)) return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Leaving early keeps a long row of digits from wrapping around to a valid number. "012"
        // gives 12, while "13" stops here.
        if (value > 12) return 0;
    }
    return value >= 1 ? static_cast<int>(value) : 0;
}

}  // namespace

common::Result<std::string> normalize_key_name(std::string_view token) {
    // `t` keeps the user's spelling for error texts; `u` is the upper-cased copy used for
    // matching.
    const std::string_view t = common::trim_unicode(token);
    const std::string u = common::ascii_upper(t);

    // Comes before the function keys, so a lone "F" is the letter.
    if (u.size() == 1 && (is_digit(u[0]) || is_upper_letter(u[0]))) return u;

    if (u.starts_with("0X")) {
        auto value = parse_hex_u8(std::string_view(u).substr(2));
        if (!value)
            return common::fail_with_context(std::move(value.error()),
                                             fmt::format("Invalid hex virtual key code: {}", t));
        if (*value == 0 || *value == 0xFF)
            return common::fail(fmt::format("Virtual key code must be between 0x01 and 0xFE: {}", t));
        // Two upper-case digits in each case, so "0x5" and "0X05" both become 0x05 and count as
        // duplicates.
        return fmt::format("0x{:02X}", *value);
    }

    if (u.starts_with("F")) {
        // A token such as "F13" is not refused here but falls through to the unsupported error at
        // the end.
        if (int n = function_key_number(std::string_view(u).substr(1)); n > 0) return fmt::format("F{}", n);
    }

    // "Num5" and "Numpad5" both become Num5.
    if (u.size() == 4 && u.starts_with("NUM") && is_digit(u[3])) return fmt::format("Num{}", u[3]);
    if (u.size() == 7 && u.starts_with("NUMPAD") && is_digit(u[6])) return fmt::format("Num{}", u[6]);

    for (const auto& alias : kAliases)
        for (auto form : alias.forms)
            if (!form.empty() && form == u) return std::string(alias.name);

    return common::fail(fmt::format("Unsupported key binding: {}", t));
}

bool is_unbound_value(std::string_view text) {
    const std::string lower = common::ascii_lower(common::trim_unicode(text));
    return lower.empty() || lower == "off" || lower == "unbound" || lower == "none";
}

}  // namespace bindings
