// Writing Values as compact or indented text, and single-precision numbers in their shortest form.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/json.hpp"
#include "common/text.hpp"
#include "json_numbers.hpp"

namespace common::json {

std::string write_compact(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

namespace {

// The bytes a string cannot simply copy: control characters, the quotation mark, the backslash, and the
// bytes of non-ASCII characters (which must be valid UTF-8).
constexpr std::array<bool, 256> special_bytes = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 256; ++c) special[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return special;
}();

// Whether one of eight bytes is special, all eight tested at once.
bool has_special_byte(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    auto has_less = [](std::uint64_t v, std::uint64_t n) { return (v - ones * n) & ~v & highs; };
    return ((word & highs) | has_less(word, 0x20) | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) !=
           0;
}

// The first special byte at or after `i`, or the end.
std::size_t next_special(std::string_view text, std::size_t i) {
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (has_special_byte(word)) break;
    }
    while (i < text.size() && !special_bytes[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out += '"';
    std::size_t copied = 0;
    bool checked = false;
    for (std::size_t i = next_special(text, 0); i < text.size(); i = next_special(text, i + 1)) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Invalid UTF-8 is rare here: the writer's own replacement keeps the bytes the same.
            if (!checked && !is_valid_utf8(text)) {
                out.resize(start);
                out += write_compact(Value(std::string(text)));
                return;
            }
            checked = true;
            continue;
        }
        out.append(text.data() + copied, i - copied);
        copied = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                constexpr char hex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escaped, sizeof escaped);
            }
        }
    }
    out.append(text.data() + copied, text.size() - copied);
    out += '"';
}

std::string write_indented(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

std::string shortest_float_text(float number) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

Value float_value(float number) {
    if (!std::isfinite(number)) return Value(nullptr);
    // The double nearest to the float's shortest decimal prints back as that same decimal.
    auto value = decimal_to_double(shortest_float_text(number));
    return Value(value.value_or(static_cast<double>(number)));
}

}  // namespace common::json
