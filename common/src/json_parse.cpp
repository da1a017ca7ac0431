// The one JSON parser: recursive descent over the text, building a Node tree with positions.

#include <charconv>
#include <limits>
#include <unordered_map>

#include "common/json.hpp"
#include "common/text.hpp"
#include "json_numbers.hpp"

namespace common::json {

namespace {

// Parser messages.
constexpr std::string_view eof_value = "EOF while parsing a value";
// The message depends on where the text stops: `"ab` reports the string, `[1` the list and `{"a"`
// the object, while `{"a":`, `tr` and a lone `-` report the value.
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view expected_value = "expected value";
// Used when a word begins like null, true or false and then differs: `nul1` fails at the `1`.
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view key_must_be_string = "key must be a string";
// Reported at the closing bracket, not at the comma: `[1,]` fails at column 4.
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view number_out_of_range = "number out of range";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_unicode_escape = "invalid unicode code point";
constexpr std::string_view control_in_string = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view invalid_utf8 = "invalid UTF-8 in string";
constexpr std::string_view too_deep = "recursion limit exceeded";

// The parse methods share one cursor, offset_. Each expects it on the first character of its
// construct and, on success, leaves it just past the last one; whitespace between tokens is
// skipped by the callers. A failure is handed up unchanged through the Result values, so the first
// error ends the parse and no partial tree is returned.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Accepts exactly one value with whitespace around it. An empty or blank text reaches
    // parse_value at the end and fails there as a missing value; `1 2` parses the 1 and then fails
    // at column 3.
    Result<Node> document() {
        skip_whitespace();
        auto value = parse_value(0);
        if (!value) return value;
        skip_whitespace();
        if (offset_ < text_.size()) return fail(error_here(trailing_characters));
        return value;
    }

private:
    // Only a view: the caller's text must stay alive while the parser runs. Strings, keys and
    // number digits are copied out of it.
    std::string_view text_;
    // Byte offset of the next unread character.
    std::size_t offset_ = 0;
    // Raised only in skip_whitespace. That is enough because a raw newline inside a string is
    // refused as a control character and no other token can contain one.
    std::size_t line_ = 1;
    // Byte offset of the first character of the current line, where column counting starts.
    std::size_t line_start_ = 0;
    // Cache for column counting: the column of `col_offset_` on the current line.
    std::size_t col_offset_ = 0;
    // Columns start at 1.
    std::size_t col_value_ = 1;

    bool at_end() const { return offset_ >= text_.size(); }
    // Needs !at_end() first, since indexing a string_view does not check the range. Where char is
    // signed, bytes from 0x80 up come back negative, so parse_string casts before comparing.
    char peek() const { return text_[offset_]; }

    // Turns a byte offset into a position. The line number is taken from line_ as it stands, so
    // the offset must lie on the current line. In `["é",1]` the 1 is at byte offset 6, but é fills
    // two bytes of which one counts, so its column is 6 and not 7.
    Position position_of(std::size_t offset) {
        // Columns count characters: every byte that does not continue a UTF-8 sequence.
        if (col_offset_ < line_start_ || col_offset_ > offset) {
            // The count only runs forward, so it restarts at the line's beginning when a newline
            // has passed the cached offset or the wanted offset lies behind it. Otherwise it goes
            // on from the cached place, which keeps a long single-line text from being recounted
            // for each node.
            col_offset_ = line_start_;
            col_value_ = 1;
        }
        for (; col_offset_ < offset && col_offset_ < text_.size(); ++col_offset_) {
            if ((static_cast<unsigned char>(text_[col_offset_]) & 0xC0) != 0x80) ++col_value_;
        }
        return Position{line_, col_value_};
    }
    Position here() { return position_of(offset_); }
    Error error_here(std::string_view message) { return error_at(here(), std::string(message)); }
    // For errors that belong to the start of a construct after offset_ has moved past it, such as
    // a number out of range or a bad surrogate pair.
    Error error_at_offset(std::size_t offset, std::string_view message) {
        return error_at(position_of(offset), std::string(message));
    }

    // Skips the four whitespace characters JSON allows. Anything else, a form feed for instance,
    // ends the loop and is judged by the caller.
    void skip_whitespace() {
        while (!at_end()) {
            char c = peek();
            if (c == '\n') {
                ++offset_;
                // The line number and line start change together, after offset_ has stepped over
                // the newline, so the next character gets column 1. A carriage return does not
                // start a line, so CRLF counts once.
                ++line_;
                line_start_ = offset_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++offset_;
            } else {
                break;
            }
        }
    }

    // The first character alone decides what is parsed. depth is the number of arrays and objects
    // already open around this value: 0 for the top level, 1 for an item of an outermost array.
    Result<Node> parse_value(std::size_t depth) {
        if (at_end()) return fail(error_here(eof_value));
        Node node;
        // Taken before anything is consumed, so later messages from the typed readers point at the
        // value's first character.
        node.pos = here();
        char c = peek();
        switch (c) {
            case 'n':
                if (auto ok = literal("null"); !ok) return fail(ok.error());
                node.kind = Kind::null;
                return node;
            case 't':
                if (auto ok = literal("true"); !ok) return fail(ok.error());
                node.kind = Kind::boolean;
                node.boolean = true;
                return node;
            case 'f':
                if (auto ok = literal("false"); !ok) return fail(ok.error());
                node.kind = Kind::boolean;
                node.boolean = false;
                return node;
            case '"': {
                auto text = parse_string();
                if (!text) return fail(text.error());
                node.kind = Kind::string;
                node.text = std::move(*text);
                return node;
            }
            case '[':
                // Checked before recursing, which bounds the stack here and later when
                // tree_to_value walks the parsed tree. Exactly max_depth nested containers are
                // accepted; the bracket that would open one more is refused.
                if (depth + 1 > max_depth) return fail(error_here(too_deep));
                if (auto ok = parse_array(node, depth + 1); !ok) return fail(ok.error());
                return node;
            case '{':
                // Objects and arrays draw on the same count, so `[{` uses two levels.
                if (depth + 1 > max_depth) return fail(error_here(too_deep));
                if (auto ok = parse_object(node, depth + 1); !ok) return fail(ok.error());
                return node;
            default:
                // A plus sign or a decimal point cannot start a number: `+1` and `.5` are reported
                // as "expected value".
                if (c == '-' || (c >= '0' && c <= '9')) {
                    if (auto ok = parse_number(node); !ok) return fail(ok.error());
                    return node;
                }
                return fail(error_here(expected_value));
        }
    }

    // Matches the word letter by letter so that an error points at the first wrong letter. What
    // follows the word is not looked at: in `nullx` the word matches, and the caller then fails at
    // the `x`.
    Result<> literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) return fail(error_here(eof_value));
            if (peek() != expected) return fail(error_here(expected_ident));
            ++offset_;
        }
        return {};
    }

    // Checks the JSON number grammar by hand first and converts afterwards, so the conversion
    // functions see only well-formed digits. Whole numbers that fit 64 bits become an unsigned or
    // a negative integer; all others become a double.
    Result<> parse_number(Node& node) {
        std::size_t start = offset_;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++offset_;
        }
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        // A missing digit has two causes with different messages: `-` at the end of the text is an
        // unexpected end, `-x` an invalid number.
        if (!digit()) return fail(at_end() ? error_here(eof_value) : error_here(invalid_number));
        // A leading zero must stand alone: `0` and `0.5` pass, `01` fails at its second digit.
        if (peek() == '0') {
            ++offset_;
            if (digit()) return fail(error_here(invalid_number));
        } else {
            while (digit()) ++offset_;
        }
        bool integral = true;
        if (!at_end() && peek() == '.') {
            // A fraction or exponent makes the number floating even if its value is whole, so
            // `1.0` and `1e2` are refused by the integer readers.
            integral = false;
            ++offset_;
            if (!digit()) return fail(at_end() ? error_here(eof_value) : error_here(invalid_number));
            while (digit()) ++offset_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++offset_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++offset_;
            if (!digit()) return fail(at_end() ? error_here(eof_value) : error_here(invalid_number));
            while (digit()) ++offset_;
        }
        std::string_view raw = text_.substr(start, offset_ - start);
        // The original digits are kept beside the converted value, because read_f32 rounds from
        // them directly.
        node.text = std::string(raw);
        if (integral) {
            // from_chars takes no minus sign for an unsigned type, so the sign is cut off and
            // applied below.
            std::string_view magnitude = negative ? raw.substr(1) : raw;
            std::uint64_t value = 0;
            auto [end, ec] = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
            // from_chars reports overflow through ec. For 18446744073709551616, one more than the
            // largest 64-bit value, this test fails and control falls through to the double
            // conversion.
            if (ec == std::errc() && end == magnitude.data() + magnitude.size()) {
                if (!negative) {
                    node.kind = Kind::unsigned_integer;
                    node.unsigned_value = value;
                    // Integer nodes carry their double value as well; above 2^53 it may be
                    // rounded, while the integer field stays exact.
                    node.floating_value = static_cast<double>(value);
                    return {};
                }
                // 2^63, the magnitude of the smallest int64 value.
                constexpr std::uint64_t limit = std::uint64_t{1} << 63;
                if (value == 0) {
                    // "-0" is the whole number zero.
                    node.kind = Kind::unsigned_integer;
                    node.unsigned_value = 0;
                    node.floating_value = 0.0;
                    return {};
                }
                // -9223372036854775808 still fits and is named through min(), since its magnitude
                // has no positive int64 counterpart to negate. -9223372036854775809 does not fit
                // and becomes a double.
                if (value <= limit) {
                    node.kind = Kind::negative_integer;
                    node.negative_value =
                        value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
                    node.floating_value = static_cast<double>(node.negative_value);
                    return {};
                }
            }
            // Too large for a 64-bit integer: it becomes a floating number.
        }
        // raw still has its sign here, unlike magnitude above.
        auto value = decimal_to_double(raw);
        // offset_ is already past the digits, so the error is placed at the number's start.
        // `1e400` ends here; `1e-400` becomes zero instead.
        if (!value) return fail(error_at_offset(start, number_out_of_range));
        node.kind = Kind::floating;
        node.floating_value = *value;
        return {};
    }

    // Reads exactly four hex digits, in either case, shifting the value by 16 for each: `00e9`
    // runs through 0, 0, 14 and 14 * 16 + 9 = 233. A wrong character is reported at its own place
    // and left unread.
    Result<unsigned> hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail(error_here(eof_string));
            char c = peek();
            unsigned d;
            if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
            else return fail(error_here(invalid_escape));
            value = value * 16 + d;
            ++offset_;
        }
        return value;
    }

    // At the opening quote; returns the decoded text.
    Result<std::string> parse_string() {
        ++offset_;  // the quote
        std::string out;
        while (true) {
            if (at_end()) return fail(error_here(eof_string));
            // Compared as unsigned so that bytes of multi-byte characters do not fall under the
            // control character test.
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++offset_;
                return out;
            }
            if (c < 0x20) return fail(error_here(control_in_string));
            if (c == '\\') {
                // Remembers the backslash, where a bad surrogate is reported once its digits have
                // been consumed.
                std::size_t escape_start = offset_;
                ++offset_;
                if (at_end()) return fail(error_here(eof_string));
                char e = peek();
                ++offset_;
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        auto first = hex4();
                        if (!first) return fail(first.error());
                        char32_t cp = *first;
                        // A low surrogate is valid only as the second half of a pair; one found
                        // here has no first half.
                        if (cp >= 0xDC00 && cp <= 0xDFFF)
                            return fail(error_at_offset(escape_start, invalid_unicode_escape));
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (text_.substr(offset_, 2) != "\\u") {
                                return fail(error_at_offset(escape_start, invalid_unicode_escape));
                            }
                            offset_ += 2;
                            auto second = hex4();
                            if (!second) return fail(second.error());
                            if (*second < 0xDC00 || *second > 0xDFFF) {
                                return fail(error_at_offset(escape_start, invalid_unicode_escape));
                            }
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
                        }
                        utf8_append(out, cp);
                        break;
                    }
                    // Steps back so that the error points at the unknown escape letter and not at
                    // the character after it.
                    default: --offset_; return fail(error_here(invalid_escape));
                }
                continue;
            }
            // An ASCII byte is a whole character and needs no UTF-8 check.
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++offset_;
                continue;
            }
            // One UTF-8 sequence, checked strictly (no overlongs, no surrogates, at most U+10FFFF).
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            std::string_view sequence = text_.substr(offset_, length);
            // Length 1 here means a continuation byte (0x80 to 0xBF) with no lead byte before it.
            // A sequence cut off by the end of the text comes back shorter than length and is
            // refused as well.
            if (length == 1 || sequence.size() < length || !is_valid_utf8(sequence)) {
                return fail(error_here(invalid_utf8));
            }
            out += sequence;
            offset_ += length;
        }
    }

    // Fills a node whose position parse_value has already set. depth counts this array too, so it
    // is passed on unchanged to the items.
    Result<> parse_array(Node& node, std::size_t depth) {
        node.kind = Kind::array;
        ++offset_;  // [
        skip_whitespace();
        if (at_end()) return fail(error_here(eof_list));
        if (peek() == ']') {
            ++offset_;
            return {};
        }
        while (true) {
            auto item = parse_value(depth);
            if (!item) return fail(item.error());
            node.items.push_back(std::move(*item));
            skip_whitespace();
            if (at_end()) return fail(error_here(eof_list));
            char c = peek();
            if (c == ']') {
                ++offset_;
                return {};
            }
            if (c != ',') return fail(error_here(expected_list_comma));
            ++offset_;
            skip_whitespace();
            // Checked before peek() below, and also before the next round, so `[1,` is reported as
            // an unfinished list and not as a missing value.
            if (at_end()) return fail(error_here(eof_list));
            if (peek() == ']') return fail(error_here(trailing_comma));
        }
    }

    // Keeps the members in text order, repeated keys included. Duplicates are dealt with by the
    // users of the tree: tree_to_value lets the later value win, while RecordReader rejects a
    // repeated field.
    Result<> parse_object(Node& node, std::size_t depth) {
        node.kind = Kind::object;
        ++offset_;  // {
        skip_whitespace();
        if (at_end()) return fail(error_here(eof_object));
        if (peek() == '}') {
            ++offset_;
            return {};
        }
        while (true) {
            // peek() is in range here: both ways into the loop, from the opening brace and from a
            // comma, have just checked for the end.
            if (peek() != '"') return fail(error_here(key_must_be_string));
            Member member;
            // Noted before parse_string moves on, so a duplicate field error can point at the key
            // and not at its value.
            member.key_pos = here();
            auto key = parse_string();
            if (!key) return fail(key.error());
            member.key = std::move(*key);
            skip_whitespace();
            if (at_end()) return fail(error_here(eof_object));
            if (peek() != ':') return fail(error_here(expected_colon));
            ++offset_;
            skip_whitespace();
            // If the text ends after the colon, parse_value reports the missing value itself.
            auto value = parse_value(depth);
            if (!value) return fail(value.error());
            member.value = std::move(*value);
            node.members.push_back(std::move(member));
            skip_whitespace();
            if (at_end()) return fail(error_here(eof_object));
            char c = peek();
            if (c == '}') {
                ++offset_;
                return {};
            }
            if (c != ',') return fail(error_here(expected_object_comma));
            ++offset_;
            skip_whitespace();
            if (at_end()) return fail(error_here(eof_object));
            if (peek() == '}') return fail(error_here(trailing_comma));
        }
    }
};

}  // namespace

Result<Node> parse_tree(std::string_view text) { return Parser(text).document(); }

// The plain value carries no positions or original digits; callers that need located errors use
// parse_tree.
Result<Value> parse(std::string_view text) {
    auto tree = parse_tree(text);
    if (!tree) return fail(tree.error());
    return tree_to_value(*tree);
}

const Node* find_member(const Node& object, std::string_view key, bool* repeated) {
    if (repeated) *repeated = false;
    if (object.kind != Kind::object) return nullptr;
    const Node* found = nullptr;
    for (const auto& member : object.members) {
        if (member.key != key) continue;
        if (found) {
            if (repeated) *repeated = true;
            return nullptr;
        }
        found = &member.value;
    }
    return found;
}

// Builds nodes without source text: positions stay default and the text of number nodes stays
// empty. read_f32 sees the empty text and falls back to the numeric fields.
Node tree_from_value(const Value& value) {
    Node node;
    switch (value.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded: node.kind = Kind::null; break;
        case Value::value_t::boolean:
            node.kind = Kind::boolean;
            node.boolean = value.get<bool>();
            break;
        case Value::value_t::number_unsigned:
            node.kind = Kind::unsigned_integer;
            node.unsigned_value = value.get<std::uint64_t>();
            node.floating_value = static_cast<double>(node.unsigned_value);
            break;
        case Value::value_t::number_integer: {
            auto v = value.get<std::int64_t>();
            // A signed value that is not negative is stored as unsigned, as the parser does.
            // Otherwise read_unsigned, which refuses negative_integer nodes, would reject a 5 that
            // was built from a signed int.
            if (v >= 0) {
                node.kind = Kind::unsigned_integer;
                node.unsigned_value = static_cast<std::uint64_t>(v);
            } else {
                node.kind = Kind::negative_integer;
                node.negative_value = v;
            }
            node.floating_value = static_cast<double>(v);
            break;
        }
        case Value::value_t::number_float:
            node.kind = Kind::floating;
            node.floating_value = value.get<double>();
            break;
        case Value::value_t::string:
            node.kind = Kind::string;
            node.text = value.get_ref<const std::string&>();
            break;
        case Value::value_t::binary:
        case Value::value_t::array:
            node.kind = Kind::array;
            // Binary data shares this case but fails the test, so it becomes an empty array.
            if (value.is_array()) {
                for (const auto& item : value) node.items.push_back(tree_from_value(item));
            }
            break;
        case Value::value_t::object:
            node.kind = Kind::object;
            for (const auto& [key, item] : value.items()) {
                node.members.push_back(Member{key, Position{}, tree_from_value(item)});
            }
            break;
    }
    return node;
}

void forget_positions(Node& node) {
    node.pos = Position{};
    for (auto& item : node.items) forget_positions(item);
    for (auto& member : node.members) {
        member.key_pos = Position{};
        forget_positions(member.value);
    }
}

// Rebuilds a plain value recursively, dropping positions and number digits. Integers stay exact
// because they are taken from their own fields and not from floating_value.
Value tree_to_value(const Node& node) {
    switch (node.kind) {
        case Kind::null: return Value(nullptr);
        case Kind::boolean: return Value(node.boolean);
        case Kind::unsigned_integer: return Value(node.unsigned_value);
        case Kind::negative_integer: return Value(node.negative_value);
        case Kind::floating: return Value(node.floating_value);
        case Kind::string: return Value(node.text);
        case Kind::array: {
            Value out = Value::array();
            for (const auto& item : node.items) out.push_back(tree_to_value(item));
            return out;
        }
        case Kind::object: {
            // Of two equal keys the first keeps its place and the later value wins. The places are found
            // through a hashed index: the object's own lookup walks every member, which made a request
            // with many keys take quadratic time.
            Value out = Value::object();
            // Works on the underlying member list so that appending skips the object's own key
            // search. The index below is then what keeps keys unique.
            auto& members = out.get_ref<Value::object_t&>();
            members.reserve(node.members.size());
            // The keys are views into node.members, which is not changed during the loop, so they
            // stay valid while the output grows.
            std::unordered_map<std::string_view, std::size_t> place;
            place.reserve(node.members.size());
            for (const auto& member : node.members) {
                // members.size() is the slot the next append will fill. For {"a":1,"b":2,"a":3}, a
                // gets 0 and b gets 1; the second a is not fresh, so slot 0 is overwritten and the
                // result is {"a":3,"b":2}.
                auto [at, fresh] = place.try_emplace(member.key, members.size());
                if (fresh) members.emplace_back(member.key, tree_to_value(member.value));
                else
                    std::next(members.begin(), static_cast<std::ptrdiff_t>(at->second))->second =
                        tree_to_value(member.value);
            }
            return out;
        }
    }
    return Value(nullptr);
}

}  // namespace common::json
