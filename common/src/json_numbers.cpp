#include "json_numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace common::json {

namespace {

// Whether a number whose conversion fell out of range was too large (true) or too small (false):
// judged by the decimal exponent of its first significant digit.
bool magnitude_is_large(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    long long integer_digits = 0;
    bool significant = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') significant = true;
        if (significant) ++integer_digits;
    }
    long long leading_fraction_zeros = 0;
    bool fraction_significant = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (!fraction_significant && text[i] == '0') ++leading_fraction_zeros;
            else fraction_significant = true;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    long long magnitude = significant ? integer_digits - 1 + exponent : exponent - leading_fraction_zeros - 1;
    return magnitude > 0;
}

template <class F>
std::optional<F> convert(std::string_view text) {
    F value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc()) return value;
    bool negative = !text.empty() && text[0] == '-';
    if (ec == std::errc::result_out_of_range) {
        if (magnitude_is_large(text)) return std::nullopt;
        return negative ? -F{0} : F{0};
    }
    return F{0};
}

}  // namespace

std::optional<double> decimal_to_double(std::string_view text) { return convert<double>(text); }

float decimal_to_float(std::string_view text) {
    if (auto value = convert<float>(text)) return *value;
    bool negative = !text.empty() && text[0] == '-';
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

float double_to_float(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    double magnitude = std::fabs(value);
    if (magnitude <= static_cast<double>(std::numeric_limits<float>::max())) return static_cast<float>(value);
    // Above FLT_MAX, values below the midpoint to the next power of two still round down to FLT_MAX.
    const double midpoint = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    float result = magnitude < midpoint ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
    return value < 0 ? -result : result;
}

}  // namespace common::json
