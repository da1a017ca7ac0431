// Reader messages, typed readers and the record reader over the Node tree.

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/json.hpp"
#include "json_numbers.hpp"

namespace common::json {

namespace {

// Writes the shortest digits that give back the same double, without an exponent, and makes sure a
// decimal point shows, so 1e3 reads `1000.0` and cannot be mistaken for an integer in a message.
std::string float_description(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Large enough for fixed notation at both ends of the range: the largest double has 309 digits
    // before the point, and the smallest needs over 320 characters after it.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : fmt::format("{}", value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string quoted_for_message(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast keeps bytes from 0x80 up out of this branch where char is signed, so
                // UTF-8 text passes through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

bool is_number(const Node& node) {
    return node.kind == Kind::unsigned_integer || node.kind == Kind::negative_integer || node.kind == Kind::floating;
}

// Tells a wrong value from a wrong type. For u8, 255 is accepted, while 256 and -1 are invalid
// values; 1.0 is an invalid type, because a floating node is never converted, even when whole.
template <class T>
Result<T> read_unsigned(const Node& node, std::string_view expected) {
    if (node.kind == Kind::unsigned_integer) {
        if (node.unsigned_value > std::numeric_limits<T>::max()) return fail(invalid_value(node, expected));
        return static_cast<T>(node.unsigned_value);
    }
    if (node.kind == Kind::negative_integer) return fail(invalid_value(node, expected));
    return fail(invalid_type(node, expected));
}

}  // namespace

std::string with_position(std::string message, const Position& pos) {
    if (pos.known()) message += fmt::format(" at line {} column {}", pos.line, pos.column);
    return message;
}

Error error_at(const Position& pos, std::string message) { return make_error(with_position(std::move(message), pos)); }

Error error_at(const Node& node, std::string message) { return error_at(node.pos, std::move(message)); }

// Names what was found, for the first half of the "invalid type" and "invalid value" messages.
// Scalars show their content; arrays and objects give only their kind, which keeps the message
// short.
std::string describe(const Node& node) {
    switch (node.kind) {
        case Kind::null: return "null";
        case Kind::boolean: return fmt::format("boolean `{}`", node.boolean ? "true" : "false");
        case Kind::unsigned_integer: return fmt::format("integer `{}`", node.unsigned_value);
        case Kind::negative_integer: return fmt::format("integer `{}`", node.negative_value);
        case Kind::floating: return fmt::format("floating point `{}`", float_description(node.floating_value));
        case Kind::string: return "string " + quoted_for_message(node.text);
        case Kind::array: return "sequence";
        case Kind::object: return "map";
    }
    return "value";
}

Error invalid_type(const Node& node, std::string_view expected) {
    return error_at(node, fmt::format("invalid type: {}, expected {}", describe(node), expected));
}

Error invalid_value(const Node& node, std::string_view expected) {
    return error_at(node, fmt::format("invalid value: {}, expected {}", describe(node), expected));
}

Error duplicate_field(const Position& key_pos, std::string_view key) {
    return error_at(key_pos, fmt::format("duplicate field `{}`", key));
}

Result<std::string> read_string(const Node& node) {
    if (node.kind != Kind::string) return fail(invalid_type(node, "a string"));
    return node.text;
}

// Differs from read_string only in what the error says was expected.
Result<std::string> read_path(const Node& node) {
    if (node.kind != Kind::string) return fail(invalid_type(node, "path string"));
    return node.text;
}

Result<bool> read_bool(const Node& node) {
    if (node.kind != Kind::boolean) return fail(invalid_type(node, "a boolean"));
    return node.boolean;
}

Result<std::uint8_t> read_u8(const Node& node) { return read_unsigned<std::uint8_t>(node, "u8"); }
Result<std::uint32_t> read_u32(const Node& node) { return read_unsigned<std::uint32_t>(node, "u32"); }
Result<std::uint64_t> read_u64(const Node& node) { return read_unsigned<std::uint64_t>(node, "u64"); }

// Accepts all three number kinds. Numbers too large for a float from parsed text become infinity
// and not an error.
Result<float> read_f32(const Node& node) {
    // Must come before the text test below: a string node has text too, and "12" in quotes would
    // otherwise be converted.
    if (!is_number(node)) return fail(invalid_type(node, "f32"));
    // From text, convert the digits themselves so that the value is rounded once.
    if (!node.text.empty()) return decimal_to_float(node.text);
    // Reached for nodes without digits, such as those from tree_from_value. The kind picks the
    // field that holds the exact value; the default case is floating, since other kinds were
    // refused above.
    switch (node.kind) {
        case Kind::unsigned_integer: return static_cast<float>(node.unsigned_value);
        case Kind::negative_integer: return static_cast<float>(node.negative_value);
        default: return double_to_float(node.floating_value);
    }
}

// Null gives an empty optional; anything else must be a string, with the same errors as
// read_string.
Result<std::optional<std::string>> read_optional_string(const Node& node) {
    if (node.kind == Kind::null) return std::optional<std::string>{};
    auto value = read_string(node);
    if (!value) return fail(value.error());
    return std::optional<std::string>(std::move(*value));
}

Result<std::optional<std::uint64_t>> read_optional_u64(const Node& node) {
    if (node.kind == Kind::null) return std::optional<std::uint64_t>{};
    auto value = read_u64(node);
    if (!value) return fail(value.error());
    return std::optional<std::uint64_t>(*value);
}

Result<std::optional<float>> read_optional_f32(const Node& node) {
    if (node.kind == Kind::null) return std::optional<float>{};
    auto value = read_f32(node);
    if (!value) return fail(value.error());
    return std::optional<float>(*value);
}

// The first value that is not a string fails the whole map. Of repeated keys the later value wins,
// and the result is ordered by key, not by place in the text.
Result<std::map<std::string, std::string>> read_string_map(const Node& node) {
    if (node.kind != Kind::object) return fail(invalid_type(node, "a map"));
    std::map<std::string, std::string> out;
    for (const auto& member : node.members) {
        auto value = read_string(member.value);
        if (!value) return fail(value.error());
        out[member.key] = std::move(*value);
    }
    return out;
}

Result<std::vector<std::string>> read_string_list(const Node& node) {
    if (node.kind != Kind::array) return fail(invalid_type(node, "a sequence"));
    std::vector<std::string> out;
    out.reserve(node.items.size());
    for (const auto& item : node.items) {
        auto value = read_string(item);
        if (!value) return fail(value.error());
        out.push_back(std::move(*value));
    }
    return out;
}

Result<std::map<std::string, std::vector<std::string>>> read_string_list_map(const Node& node) {
    if (node.kind != Kind::object) return fail(invalid_type(node, "a map"));
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& member : node.members) {
        auto value = read_string_list(member.value);
        if (!value) return fail(value.error());
        out[member.key] = std::move(*value);
    }
    return out;
}

// ---- RecordReader --------------------------------------------------------------------------------------

namespace {

// Joins a typed reader to its destination. The target is held by reference and written when
// finish() runs, so it must outlive the reader. When reading fails, the target keeps its earlier
// value.
template <class T, class Reader>
RecordReader::ReadFn assign_with(T& target, Reader reader) {
    return [&target, reader](const Node& node) -> Result<> {
        auto value = reader(node);
        if (!value) return fail(value.error());
        target = std::move(*value);
        return {};
    };
}

}  // namespace

RecordReader::RecordReader(const Node& node, std::string_view expected) : node_(node), expected_(expected) {}

// All field() and path() calls end here. Nothing is read yet; the call only queues a binding. The
// order of the calls matters when the record is given as an array, because items are matched to
// bindings by index.
RecordReader& RecordReader::custom(std::string_view key, ReadFn read) {
    bindings_.push_back(Binding{std::string(key), std::move(read)});
    return *this;
}

RecordReader& RecordReader::field(std::string_view key, std::string& target) {
    return custom(key, assign_with(target, read_string));
}
RecordReader& RecordReader::field(std::string_view key, bool& target) {
    return custom(key, assign_with(target, read_bool));
}
RecordReader& RecordReader::field(std::string_view key, std::uint8_t& target) {
    return custom(key, assign_with(target, read_u8));
}
RecordReader& RecordReader::field(std::string_view key, std::uint32_t& target) {
    return custom(key, assign_with(target, read_u32));
}
RecordReader& RecordReader::field(std::string_view key, std::uint64_t& target) {
    return custom(key, assign_with(target, read_u64));
}
RecordReader& RecordReader::field(std::string_view key, std::optional<std::string>& target) {
    return custom(key, assign_with(target, read_optional_string));
}
RecordReader& RecordReader::field(std::string_view key, std::optional<std::uint64_t>& target) {
    return custom(key, assign_with(target, read_optional_u64));
}
RecordReader& RecordReader::field(std::string_view key, std::optional<float>& target) {
    return custom(key, assign_with(target, read_optional_f32));
}
RecordReader& RecordReader::field(std::string_view key, std::map<std::string, std::string>& target) {
    return custom(key, assign_with(target, read_string_map));
}
RecordReader& RecordReader::field(std::string_view key, float& target) {
    return custom(key, assign_with(target, read_f32));
}
RecordReader& RecordReader::field(std::string_view key, std::vector<std::string>& target) {
    return custom(key, assign_with(target, read_string_list));
}
RecordReader& RecordReader::field(std::string_view key, std::map<std::string, std::vector<std::string>>& target) {
    return custom(key, assign_with(target, read_string_list_map));
}
RecordReader& RecordReader::path(std::string_view key, std::string& target) {
    return custom(key, assign_with(target, read_path));
}

// Applies to the binding added last, so it must directly follow its field(), path() or custom()
// call. With no bindings it does nothing.
RecordReader& RecordReader::required() {
    if (!bindings_.empty()) bindings_.back().required = true;
    return *this;
}

// Lets finish() take an array as well, with the items in the order in which the fields were bound.
RecordReader& RecordReader::accept_sequence() {
    accept_sequence_ = true;
    return *this;
}

// Tells whether a bound key was present, which the target alone cannot show: a missing member and
// a null one can both leave an optional empty. Meaningful after finish(); a key that was not bound
// gives false.
bool RecordReader::seen(std::string_view key) const {
    for (const auto& binding : bindings_) {
        if (binding.key == key) return binding.seen;
    }
    return false;
}

Result<> RecordReader::read_items() {
    // Keeps the index below within bindings_. Fewer items are allowed: with three bindings, two
    // items leave the third unseen, which matters only if it is required.
    if (node_.items.size() > bindings_.size()) {
        return fail(
            error_at(node_, fmt::format("invalid length {}, expected fewer elements in array", node_.items.size())));
    }
    for (std::size_t i = 0; i < node_.items.size(); ++i) {
        bindings_[i].seen = true;
        if (auto ok = bindings_[i].read(node_.items[i]); !ok) return ok;
    }
    return {};
}

Result<> RecordReader::read_members() {
    if (node_.kind != Kind::object) return fail(invalid_type(node_, expected_));
    for (const auto& member : node_.members) {
        Binding* binding = nullptr;
        for (auto& candidate : bindings_) {
            if (candidate.key == member.key) {
                binding = &candidate;
                break;
            }
        }
        if (!binding) continue;
        if (binding->seen) return fail(duplicate_field(member.key_pos, member.key));
        binding->seen = true;
        if (auto ok = binding->read(member.value); !ok) return ok;
    }
    return {};
}

// Runs the queued bindings, then looks for required fields that did not appear. Call it once,
// after all bindings are made: the seen flags are not cleared, so a second run over the same
// object would report duplicates. On failure, targets read before the error keep their new values.
Result<> RecordReader::finish() {
    auto read = accept_sequence_ && node_.kind == Kind::array ? read_items() : read_members();
    if (!read) return read;
    // Runs in binding order, so the first required field that was bound and not found is the one
    // named. The error has no member to point at and uses the record's own position.
    for (const auto& binding : bindings_) {
        if (binding.required && !binding.seen)
            return fail(error_at(node_, fmt::format("missing field `{}`", binding.key)));
    }
    return {};
}

}  // namespace common::json
