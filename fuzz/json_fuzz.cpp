// The JSON reader: any text either fails or gives a tree whose Value writes, reads back and writes again
// to the same text; `parse` agrees with `parse_tree`, and every string of the tree is valid UTF-8.
#include "check.hpp"
#include "common/json.hpp"
#include "common/text.hpp"

namespace json = common::json;

namespace {

// Returns how many arrays and objects are nested at the deepest point, checking each node on the
// way. A scalar counts 0 and an empty array 1, so [[1]] gives 0 for the number, 1 for the inner
// array and 2 for the outer.
std::size_t depth_and_check(const json::Node& node) {
    // The result is dropped; the call only runs the function on every node reached.
    json::describe(node);
    FUZZ_CHECK(node.pos.known());
    std::size_t deepest = 0;
    switch (node.kind) {
        case json::Kind::string: FUZZ_CHECK(common::is_valid_utf8(node.text)); break;
        case json::Kind::unsigned_integer:
        case json::Kind::negative_integer:
        case json::Kind::floating: FUZZ_CHECK(!node.text.empty()); break;
        case json::Kind::array:
            for (const auto& item : node.items) deepest = std::max(deepest, depth_and_check(item));
            return deepest + 1;
        case json::Kind::object:
            for (const auto& member : node.members) {
                FUZZ_CHECK(common::is_valid_utf8(member.key));
                deepest = std::max(deepest, depth_and_check(member.value));
            }
            return deepest + 1;
        default: break;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz_text(data, size);
    auto tree = json::parse_tree(text);
    auto value = json::parse(text);
    // Both parsers must accept or refuse alike, which is why testing tree alone below is enough
    // before value is dereferenced.
    FUZZ_CHECK(tree.has_value() == value.has_value());
    if (!tree) {
        FUZZ_CHECK(!tree.error().text().empty());
        return 0;
    }
    FUZZ_CHECK(depth_and_check(*tree) <= json::max_depth);

    // The compact text is the yardstick for the later checks, as the input may differ from it in
    // spacing.
    auto compact = json::write_compact(*value);
    auto again = json::parse(compact);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(json::write_compact(*again) == compact);
    auto indented = json::write_indented(*value);
    auto from_indented = json::parse(indented);
    FUZZ_CHECK(from_indented.has_value());
    FUZZ_CHECK(json::write_compact(*from_indented) == compact);
    // Turning the value into a tree and back must lose nothing that the compact text shows.
    FUZZ_CHECK(json::write_compact(json::tree_to_value(json::tree_from_value(*value))) == compact);
    return 0;
}
