#pragma once
// JSON for the whole program.
//
// - `json::Value` (nlohmann::ordered_json) is the generic value: command arguments and replies, events.
// - `json::Node` is the tree of our own parser: every value keeps its line and column, an object keeps its
//   members in input order with repeated keys, and numbers keep their kind and the text they were written
//   as. Record readers work on nodes, so that the same reader serves text (with positions and duplicate
//   detection) and values (no positions; nlohmann already kept the later of two equal keys).
// - There is exactly one parser: `parse_tree` for text, and `parse` on top of it for a `Value`.
//
// Every error that comes from text ends with " at line L column C" (1-based; the column counts characters
// of the line). Errors about a node built from a `Value` carry no position.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace common::json {

using Value = nlohmann::ordered_json;

// Deepest nesting of arrays and objects the parser accepts.
inline constexpr std::size_t max_depth = 128;

// 1-based place in the text; line 0 means "unknown" (a node built from a Value).
struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
    bool known() const { return line != 0; }
};

enum class Kind : std::uint8_t {
    null,
    boolean,
    unsigned_integer,  // a whole number >= 0 that fits u64
    negative_integer,  // a whole number < 0 that fits i64
    floating,          // anything with a fraction or an exponent, or a whole number too large for the above
    string,
    array,
    object,
};

struct Member;

struct Node {
    Kind kind = Kind::null;
    Position pos;                 // where the value starts
    bool boolean = false;         // Kind::boolean
    std::uint64_t unsigned_value = 0;  // Kind::unsigned_integer
    std::int64_t negative_value = 0;   // Kind::negative_integer
    double floating_value = 0.0;  // Kind::floating (also filled for both integer kinds)
    // Kind::string: the decoded value (always valid UTF-8 when parsed from text).
    // Numbers parsed from text: the number exactly as written; empty for nodes built from a Value.
    std::string text;
    std::vector<Node> items;      // Kind::array
    std::vector<Member> members;  // Kind::object, in input order, repeated keys included
};

struct Member {
    std::string key;
    Position key_pos;  // where the key's opening quote stands
    Node value;
};

// ---- Parsing -------------------------------------------------------------------------------------------

// Parses exactly one JSON value; only whitespace may follow it ("trailing characters" otherwise).
Result<Node> parse_tree(std::string_view text);
// Parses text into a Value through `parse_tree`; of two equal keys in one object the later value is kept.
Result<Value> parse(std::string_view text);

// The value of an object's member `key`: null when the node is no object, has no such member or has it
// more than once (`repeated` then says so).
const Node* find_member(const Node& object, std::string_view key, bool* repeated = nullptr);

// The tree of a Value (no positions, numbers without text).
Node tree_from_value(const Value& value);
// The Value of a tree; of two equal keys the later value is kept.
Value tree_to_value(const Node& node);
// Clears every position in the tree, so that messages about it carry none (the arguments of a command,
// whose text is no file the user could look up).
void forget_positions(Node& node);

// ---- Messages ------------------------------------------------------------------------------------------

// `message` with " at line L column C" appended when the position is known.
std::string with_position(std::string message, const Position& pos);
// An error about a node: the message plus the node's position suffix.
Error error_at(const Node& node, std::string message);
Error error_at(const Position& pos, std::string message);

// How a value is named in messages: "null", "boolean `true`", "integer `3`", "floating point `1.5`",
// "string \"abc\"", "sequence", "map".
std::string describe(const Node& node);
// "invalid type: {describe(node)}, expected {expected}" (+ position)
Error invalid_type(const Node& node, std::string_view expected);
// "invalid value: {describe(node)}, expected {expected}" (+ position)
Error invalid_value(const Node& node, std::string_view expected);
// "duplicate field `{key}`" (+ the position of the key given the second time)
Error duplicate_field(const Position& key_pos, std::string_view key);

// ---- Typed readers -------------------------------------------------------------------------------------
// Each names what it expects the way the messages above do. Whole-number readers refuse numbers with a
// fraction or an exponent (they are floating, "invalid type"); out-of-range integers are "invalid value".

Result<std::string> read_string(const Node& node);  // "a string"
Result<std::string> read_path(const Node& node);    // "path string"
Result<bool> read_bool(const Node& node);           // "a boolean"
Result<std::uint8_t> read_u8(const Node& node);     // "u8"
Result<std::uint32_t> read_u32(const Node& node);   // "u32"
Result<std::uint64_t> read_u64(const Node& node);   // "u64"
// Any number, converted to the nearest single-precision value; beyond its range: infinity. "f32"
Result<float> read_f32(const Node& node);
// null means none; anything else as the plain reader.
Result<std::optional<std::string>> read_optional_string(const Node& node);
Result<std::optional<std::uint64_t>> read_optional_u64(const Node& node);
Result<std::optional<float>> read_optional_f32(const Node& node);
// An object of strings ("a map"; values "a string"); of two equal keys the later value wins.
Result<std::map<std::string, std::string>> read_string_map(const Node& node);
// An array of strings ("a sequence"; items "a string").
Result<std::vector<std::string>> read_string_list(const Node& node);
// An object of string arrays ("a map"; values as `read_string_list`); of two equal keys the later wins.
Result<std::map<std::string, std::vector<std::string>>> read_string_list_map(const Node& node);

// ---- Records -------------------------------------------------------------------------------------------
// Reads an object into a record. Bind each known key to its target, then `finish` walks the members in
// input order: unknown keys are skipped, a known key seen a second time fails with "duplicate field `{}`"
// at that key, the first bad value fails the whole read; afterwards the first required key (in binding
// order) that was absent fails with "missing field `{}`". Absent optional keys leave their target as it is.
// A node that is no object fails with "invalid type: {}, expected {expected}", unless the record also
// accepts the sequence form (`accept_sequence`): an array whose items are read by the bindings in binding
// order; the bindings past its end count as absent, and an array longer than the bindings fails with
// "invalid length {n}, expected fewer elements in array".
//
//     Paths paths;
//     json::RecordReader r(node, "struct Paths");
//     r.path("gameDir", paths.game_dir).path("kelnExe", paths.keln_exe);
//     if (auto done = r.finish(); !done) return std::unexpected(done.error());
class RecordReader {
public:
    using ReadFn = std::function<Result<>(const Node&)>;

    // The reader keeps a reference to `node`: it must outlive the reader.
    RecordReader(const Node& node, std::string_view expected);
    RecordReader(Node&& node, std::string_view expected) = delete;

    RecordReader& field(std::string_view key, std::string& target);
    RecordReader& field(std::string_view key, bool& target);
    RecordReader& field(std::string_view key, std::uint8_t& target);
    RecordReader& field(std::string_view key, std::uint32_t& target);
    RecordReader& field(std::string_view key, std::uint64_t& target);
    RecordReader& field(std::string_view key, std::optional<std::string>& target);
    RecordReader& field(std::string_view key, std::optional<std::uint64_t>& target);
    RecordReader& field(std::string_view key, std::optional<float>& target);
    RecordReader& field(std::string_view key, std::map<std::string, std::string>& target);
    RecordReader& field(std::string_view key, float& target);
    RecordReader& field(std::string_view key, std::vector<std::string>& target);
    RecordReader& field(std::string_view key, std::map<std::string, std::vector<std::string>>& target);
    // A member read by `read` (a nested record, an enum), any `Result<T>(const Node&)`; the value it
    // gives is assigned to `target`.
    template <class T, class Read>
    RecordReader& field(std::string_view key, T& target, Read read) {
        return custom(key, [&target, read](const Node& node) -> Result<> {
            auto value = read(node);
            if (!value) return fail(std::move(value.error()));
            target = std::move(*value);
            return {};
        });
    }
    // A string named "path string" in messages.
    RecordReader& path(std::string_view key, std::string& target);
    // Anything else (nested records, enums): `read` is called with the member's value.
    RecordReader& custom(std::string_view key, ReadFn read);
    // Marks the key bound last as required.
    RecordReader& required();
    // Also reads an array, item by item in binding order (see above).
    RecordReader& accept_sequence();

    // Which bound keys were present (valid after `finish`).
    bool seen(std::string_view key) const;

    Result<> finish();

private:
    struct Binding {
        std::string key;
        ReadFn read;
        bool required = false;
        bool seen = false;
    };
    Result<> read_members();
    Result<> read_items();

    const Node& node_;
    std::string expected_;
    std::vector<Binding> bindings_;
    bool accept_sequence_ = false;
};

// ---- Writing -------------------------------------------------------------------------------------------
// Text is written as UTF-8, escaping only the quotation mark, the backslash and control characters.
// Invalid UTF-8 inside a string is written as U+FFFD (callers that must refuse it check first).
// Infinite and NaN numbers are written as null.

// No whitespace at all.
std::string write_compact(const Value& value);
// Appends the text as a JSON string, byte for byte as write_compact writes a string Value, without making
// one: for text written often (the output lines of a run).
void append_string(std::string& out, std::string_view text);
// Two spaces per level, "key": value, one member per line, empty object "{}", empty array "[]",
// no final line feed.
std::string write_indented(const Value& value);

// A single-precision number as a Value that writes as its shortest round-trip decimal
// ("0.135", "-0.5", "2.0"; an integral value keeps ".0"); infinite or NaN gives null.
Value float_value(float number);
// The shortest decimal that reads back as the same float, as std::to_chars writes it ("0.135", "2", "1e+20").
std::string shortest_float_text(float number);

}  // namespace common::json
