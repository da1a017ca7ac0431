#pragma once
// Decimal text to binary floating point, independent of the C locale.

#include <optional>
#include <string_view>

namespace common::json {

// The nearest double of a JSON number's text; nullopt when its magnitude is beyond double range
// (a value too small becomes zero).
std::optional<double> decimal_to_double(std::string_view text);
// The nearest float of a JSON number's text; beyond float range: infinity with the number's sign.
float decimal_to_float(std::string_view text);
// The nearest float of a double; beyond float range: infinity with the number's sign.
float double_to_float(double value);

}  // namespace common::json
