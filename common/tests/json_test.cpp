#include "common/json.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace json = common::json;

namespace {

std::string parse_error(std::string_view text) {
    auto tree = json::parse_tree(text);
    return tree ? std::string("<parsed>") : tree.error().text();
}

struct SyntaxCase {
    std::string text;
    std::string message;
};

TEST(JsonParse, SyntaxErrorsNameTheirPlace) {
    const SyntaxCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"   \n  ", "EOF while parsing a value at line 2 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"tru", "EOF while parsing a value at line 1 column 4"},
        {"nul1", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 3"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 1"},
        {"\"abc", "EOF while parsing a string at line 1 column 5"},
        {"\"a\\xb\"", "invalid escape at line 1 column 4"},
        {"\"\\ud800\"", "invalid unicode code point at line 1 column 2"},
        {"\"\\udc00x\"", "invalid unicode code point at line 1 column 2"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xFF\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\xC3\"", "invalid UTF-8 in string at line 1 column 2"},
        {"{\n  \"a\": [\n    1,\n    x]}", "expected value at line 4 column 5"},
        // Columns count characters, not bytes.
        {"{\"\xC3\xA9\xC3\xA9\": x}", "expected value at line 1 column 8"},
        {"[", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonParse, DepthLimit) {
    std::string deepest = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(json::parse_tree(deepest).has_value());
    std::string too_deep = std::string(129, '[') + std::string(129, ']');
    EXPECT_EQ(parse_error(too_deep), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonParse, NumbersKeepTheirKindAndText) {
    auto tree =
        json::parse_tree("[0, 18446744073709551615, -9223372036854775808, 18446744073709551616, 1.50, 1e2, -0]");
    ASSERT_TRUE(tree) << tree.error().text();
    const auto& items = tree->items;
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].kind, json::Kind::unsigned_integer);
    EXPECT_EQ(items[1].unsigned_value, 18446744073709551615ull);
    EXPECT_EQ(items[2].kind, json::Kind::negative_integer);
    EXPECT_EQ(items[2].negative_value, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(items[3].kind, json::Kind::floating);
    EXPECT_EQ(items[4].kind, json::Kind::floating);
    EXPECT_EQ(items[4].text, "1.50");
    EXPECT_EQ(items[5].kind, json::Kind::floating);
    EXPECT_EQ(items[6].kind, json::Kind::unsigned_integer);
    EXPECT_EQ(items[4].pos.column, 71u);
}

TEST(JsonParse, StringsAndRepeatedKeys) {
    auto tree = json::parse_tree(R"({"a":"x\n\u00e9\ud83d\ude00\/","a":2,"b":{}})");
    ASSERT_TRUE(tree) << tree.error().text();
    ASSERT_EQ(tree->members.size(), 3u);
    EXPECT_EQ(tree->members[0].value.text, "x\n\xC3\xA9\xF0\x9F\x98\x80/");
    EXPECT_EQ(tree->members[1].key, "a");
    EXPECT_EQ(tree->members[1].key_pos.column, 32u);

    // The first of equal keys keeps its place, the last value wins, nested objects alike.
    const std::pair<const char*, const char*> repeated[] = {
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {R"({"a":1,"b":2,"a":3,"c":4,"b":5,"a":6})", R"({"a":6,"b":5,"c":4})"},
        {R"({"o":{"x":1,"x":{"y":1,"y":2}},"o":{"z":0,"z":1}})", R"({"o":{"z":1}})"},
        {R"([{"k":1,"k":2},{"k":3}])", R"([{"k":2},{"k":3}])"},
    };
    for (const auto& [text, compact] : repeated) {
        auto value = json::parse(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(json::write_compact(*value), compact) << text;
    }
}

// ---- Readers -------------------------------------------------------------------------------------------

struct ReaderCase {
    std::string text;
    std::string (*read)(const json::Node&);
    std::string message;
};

template <auto Reader>
std::string run(const json::Node& node) {
    auto result = Reader(node);
    return result ? std::string("<ok>") : result.error().text();
}

TEST(JsonRead, TypeAndValueMessages) {
    const ReaderCase cases[] = {
        {"3", run<json::read_string>, "invalid type: integer `3`, expected a string"},
        {"-3", run<json::read_string>, "invalid type: integer `-3`, expected a string"},
        {"null", run<json::read_bool>, "invalid type: null, expected a boolean"},
        {"true", run<json::read_string>, "invalid type: boolean `true`, expected a string"},
        {"[]", run<json::read_path>, "invalid type: sequence, expected path string"},
        {"{}", run<json::read_string>, "invalid type: map, expected a string"},
        {"\"abc\"", run<json::read_u8>, "invalid type: string \"abc\", expected u8"},
        {"1.5", run<json::read_u64>, "invalid type: floating point `1.5`, expected u64"},
        {"1e2", run<json::read_u64>, "invalid type: floating point `100.0`, expected u64"},
        {"256", run<json::read_u8>, "invalid value: integer `256`, expected u8"},
        {"-1", run<json::read_u64>, "invalid value: integer `-1`, expected u64"},
        {"-1", run<json::read_u8>, "invalid value: integer `-1`, expected u8"},
        {"\"x\"", run<json::read_f32>, "invalid type: string \"x\", expected f32"},
        {"null", run<json::read_f32>, "invalid type: null, expected f32"},
        {"[1]", run<json::read_string_map>, "invalid type: sequence, expected a map"},
        {"{\"a\":1}", run<json::read_string_map>, "invalid type: integer `1`, expected a string"},
        {"false", run<json::read_optional_u64>, "invalid type: boolean `false`, expected u64"},
        {"255", run<json::read_u8>, "<ok>"},
        {"null", run<json::read_optional_string>, "<ok>"},
        {"18446744073709551615", run<json::read_u64>, "<ok>"},
    };
    for (const auto& c : cases) {
        auto tree = json::parse_tree(c.text);
        ASSERT_TRUE(tree) << c.text;
        std::string with_pos = c.message == "<ok>" ? c.message : c.message + " at line 1 column 1";
        if (c.text == "{\"a\":1}") with_pos = c.message + " at line 1 column 6";
        EXPECT_EQ(c.read(*tree), with_pos) << c.text;
        // Built from a value, the same message carries no position.
        auto value = json::parse(c.text);
        ASSERT_TRUE(value);
        EXPECT_EQ(c.read(json::tree_from_value(*value)), c.message) << c.text;
    }
}

TEST(JsonRead, SinglePrecisionConversion) {
    auto f32 = [](std::string_view text) {
        auto tree = json::parse_tree(text);
        EXPECT_TRUE(tree);
        auto value = json::read_f32(*tree);
        EXPECT_TRUE(value);
        return *value;
    };
    EXPECT_EQ(f32("0.135"), 0.135f);
    EXPECT_EQ(f32("3"), 3.0f);
    EXPECT_EQ(f32("-2"), -2.0f);
    EXPECT_EQ(f32("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(f32("-1e39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f32("1e-60"), 0.0f);
    // Rounded once from the digits: just above the midpoint between 1 and the next float.
    EXPECT_EQ(f32("1.0000000596046447753906251"), std::nextafter(1.0f, 2.0f));

    auto from_value = [](const json::Value& v) { return *json::read_f32(json::tree_from_value(v)); };
    EXPECT_EQ(from_value(json::Value(1e39)), std::numeric_limits<float>::infinity());
    EXPECT_EQ(from_value(json::Value(-1e39)), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(from_value(json::Value(0.135)), 0.135f);
    EXPECT_EQ(from_value(json::Value(7)), 7.0f);
    EXPECT_EQ(from_value(json::Value(3.4028235e38)), std::numeric_limits<float>::max());
}

struct Sample {
    std::string name;
    bool flag = false;
    std::optional<std::uint64_t> count;
    std::string note = "kept";
};

common::Result<Sample> read_sample(const json::Node& node) {
    Sample s;
    json::RecordReader r(node, "struct Sample");
    r.field("name", s.name).required().field("flag", s.flag).field("count", s.count).field("note", s.note);
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    return s;
}

TEST(JsonRead, Records) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {R"({"name":"a","other":[1,{"x":null}],"flag":true})", "<ok>"},
        {"{\"name\":\"a\",\n \"flag\":true,\n   \"flag\":false}", "duplicate field `flag` at line 3 column 4"},
        {R"({"flag":true})", "missing field `name` at line 1 column 1"},
        {R"({"name":"a","flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 20"},
        {"[]", "invalid type: sequence, expected struct Sample at line 1 column 1"},
        // An unknown key may repeat.
        {R"({"name":"a","x":1,"x":2})", "<ok>"},
    };
    for (const auto& c : cases) {
        auto tree = json::parse_tree(c.text);
        ASSERT_TRUE(tree) << c.text;
        auto sample = read_sample(*tree);
        EXPECT_EQ(sample ? std::string("<ok>") : sample.error().text(), c.message) << c.text;
    }
    auto sample = read_sample(*json::parse_tree(R"({"name":"n","count":null})"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, "n");
    EXPECT_FALSE(sample->count);
    EXPECT_EQ(sample->note, "kept");

    auto missing = read_sample(json::tree_from_value(json::Value::object()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "missing field `name`");
}

struct Layout {
    float scale = 1.0f;
    std::vector<std::string> tags = {"default"};
    std::map<std::string, std::vector<std::string>> groups;
    Sample inner;
};

common::Result<Layout> read_layout(const json::Node& node) {
    Layout l;
    json::RecordReader r(node, "struct Layout");
    r.field("scale", l.scale)
        .field("tags", l.tags)
        .field("groups", l.groups)
        .field("inner", l.inner, read_sample)
        .accept_sequence();
    if (auto done = r.finish(); !done) return std::unexpected(done.error());
    return l;
}

TEST(JsonRead, RecordFieldTypesAndTheSequenceForm) {
    struct Case {
        std::string text;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"scale":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 10"},
        {R"({"tags":"a"})", "invalid type: string \"a\", expected a sequence at line 1 column 9"},
        {R"({"tags":["a",2]})", "invalid type: integer `2`, expected a string at line 1 column 14"},
        {R"({"groups":[]})", "invalid type: sequence, expected a map at line 1 column 11"},
        {R"({"groups":{"g":"x"}})", "invalid type: string \"x\", expected a sequence at line 1 column 16"},
        {R"({"inner":{}})", "missing field `name` at line 1 column 10"},
        {R"([0.5, ["x"], {}, {"name":"n"}, 1])", "invalid length 5, expected fewer elements in array at line 1 column 1"},
        {R"([0.5, "x"])", "invalid type: string \"x\", expected a sequence at line 1 column 7"},
        {"null", "invalid type: null, expected struct Layout at line 1 column 1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto tree = json::parse_tree(c.text);
        ASSERT_TRUE(tree) << c.text;
        auto layout = read_layout(*tree);
        EXPECT_EQ(layout ? std::string("<ok>") : layout.error().text(), c.message) << c.text;
    }

    auto full = read_layout(*json::parse_tree(
        R"({"scale":2,"tags":[],"groups":{"g":["a"],"h":[],"g":["b","c"]},"inner":{"name":"n","flag":true}})"));
    ASSERT_TRUE(full) << full.error().text();
    EXPECT_EQ(full->scale, 2.0f);
    EXPECT_TRUE(full->tags.empty());
    EXPECT_EQ(full->groups.at("g"), (std::vector<std::string>{"b", "c"}));  // the later of two equal keys
    EXPECT_TRUE(full->groups.at("h").empty());
    EXPECT_EQ(full->inner.name, "n");
    EXPECT_TRUE(full->inner.flag);

    // The array form fills bindings in order; those past its end keep their values.
    auto partial = read_layout(*json::parse_tree(R"([0.25, ["t"]])"));
    ASSERT_TRUE(partial) << partial.error().text();
    EXPECT_EQ(partial->scale, 0.25f);
    EXPECT_EQ(partial->tags, (std::vector<std::string>{"t"}));
    EXPECT_TRUE(partial->groups.empty());
    EXPECT_EQ(partial->inner.note, "kept");
}

// ---- Writers -------------------------------------------------------------------------------------------

TEST(JsonWrite, CompactAndIndentedShapes) {
    auto value = json::parse(R"({ "a" : [1, 2, {"b": "x y"}], "c": {}, "d": [], "e": null })");
    ASSERT_TRUE(value);
    EXPECT_EQ(json::write_compact(*value), R"({"a":[1,2,{"b":"x y"}],"c":{},"d":[],"e":null})");
    EXPECT_EQ(json::write_indented(*value),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    2,\n"
              "    {\n"
              "      \"b\": \"x y\"\n"
              "    }\n"
              "  ],\n"
              "  \"c\": {},\n"
              "  \"d\": [],\n"
              "  \"e\": null\n"
              "}");
    EXPECT_EQ(json::write_compact(json::Value("q\"\\\x01\xC3\xA9")), "\"q\\\"\\\\\\u0001\xC3\xA9\"");
}

TEST(JsonWrite, AppendedStringsAreTheBytesOfTheWriter) {
    std::string every_control;
    for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
    const std::string texts[] = {
        "",
        "plain text",
        "quote \" backslash \\ slash / and \\\" together",
        every_control,
        std::string("a\0b", 3),
        "\x7F delete",
        "caf\u00e9 \u20ac \U0001F600 \u2028 \u2029 \uFEFF",
        "\xEF\xBF\xBD replacement character",
        // Invalid UTF-8: a stray continuation byte, a cut sequence, an overlong form, an encoded surrogate,
        // beyond U+10FFFF, and bytes that never occur; each after text that needed escaping.
        "\t\x80",
        "\"\xE2\x82",
        "\\\xC0\xAF",
        "\n\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF\xFE x",
    };
    for (const auto& text : texts) {
        std::string out = "[";
        json::append_string(out, text);
        EXPECT_EQ(out, "[" + json::write_compact(json::Value(text))) << json::write_compact(json::Value(text));
    }
    // Every byte that needs care, and its plain neighbours, at every place of a text that is read eight
    // bytes at a time.
    for (const std::string& special : std::vector<std::string>{"\"", "\\", "\x1F", std::string(1, '\0'), "\x01",
                                                               "\xC3\xA9", "\x80", " ", "!", "#", "[", "]", "\x7F"}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string text = std::string(at, 'a') + special + std::string(17 - at, 'b');
            std::string out;
            json::append_string(out, text);
            EXPECT_EQ(out, json::write_compact(json::Value(text))) << json::write_compact(json::Value(text));
        }
    }
}

TEST(JsonWrite, InvalidUtf8DoesNotThrow) {
    json::Value value = {{"p", std::string("a\xFF"
                                           "b")}};
    EXPECT_EQ(json::write_compact(value),
              "{\"p\":\"a\xEF\xBF\xBD"
              "b\"}");
}

TEST(JsonWrite, FloatsInShortestForm) {
    struct Case {
        float number;
        std::string text;
    };
    // clang-format off
    const Case cases[] = {
        {0.135f, "0.135"}, {-0.5f, "-0.5"}, {2.0f, "2.0"}, {0.1f, "0.1"}, {-3.25f, "-3.25"},
        {std::numeric_limits<float>::infinity(), "null"}, {std::nanf(""), "null"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(json::write_compact(json::float_value(c.number)), c.text) << c.text;
    EXPECT_EQ(json::shortest_float_text(0.135f), "0.135");
}

}  // namespace
