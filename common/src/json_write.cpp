// Writing Values as compact or indented text, and single-precision numbers in their shortest form.

#include <charconv>
#include <cmath>

#include "common/json.hpp"
#include "json_numbers.hpp"

namespace common::json {

std::string write_compact(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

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
