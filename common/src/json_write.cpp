// Writing Values as compact or indented text, and single-precision numbers in their shortest form.

#include <charconv>
#include <cmath>

#include "common/json.hpp"
#include "common/text.hpp"
#include "json_numbers.hpp"

namespace common::json {

std::string write_compact(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

void append_string(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out += '"';
    std::size_t copied = 0;
    bool checked = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && !checked) {
            // Invalid UTF-8 is rare here: the writer's own replacement keeps the bytes the same.
            if (!is_valid_utf8(text)) {
                out.resize(start);
                out += write_compact(Value(std::string(text)));
                return;
            }
            checked = true;
        }
        if (c >= 0x20 && c != '"' && c != '\\') continue;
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
