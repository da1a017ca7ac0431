#include "updater/journal.hpp"

#include "common/json.hpp"
#include "common/text.hpp"

namespace updater {

namespace json = common::json;
using common::Result;

Result<std::string> write_journal(const Journal& journal) {
    json::Value files = json::Value::array();
    for (const auto& e : journal.files) {
        if (!common::is_valid_utf8(e.path)) return common::fail("path contains invalid UTF-8 characters");
        files.push_back(json::Value::array({e.path, e.old_sha ? json::Value(*e.old_sha) : json::Value(nullptr)}));
    }
    json::Value doc = json::Value::object();
    doc["launcher_sha"] = journal.launcher_sha;
    doc["files"] = std::move(files);
    return json::write_compact(doc);
}

namespace {

Result<JournalEntry> read_entry(const json::Node& node) {
    if (node.kind != json::Kind::array) return common::fail(json::invalid_type(node, "a tuple of size 2"));
    if (node.items.size() != 2)
        return common::fail(json::error_at(
            node, "invalid length " + std::to_string(node.items.size()) + ", expected a tuple of size 2"));
    JournalEntry e;
    auto path = json::read_string(node.items[0]);
    if (!path) return common::fail(std::move(path.error()));
    e.path = std::move(*path);
    auto sha = json::read_optional_string(node.items[1]);
    if (!sha) return common::fail(std::move(sha.error()));
    e.old_sha = std::move(*sha);
    return e;
}

Result<std::vector<JournalEntry>> read_entries(const json::Node& node) {
    if (node.kind != json::Kind::array) return common::fail(json::invalid_type(node, "a sequence"));
    std::vector<JournalEntry> out;
    for (const auto& item : node.items) {
        auto e = read_entry(item);
        if (!e) return common::fail(std::move(e.error()));
        out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace

Result<Journal> parse_journal(std::string_view text) {
    auto tree = json::parse_tree(text);
    if (!tree) return common::fail(std::move(tree.error()));
    Journal j;
    json::RecordReader r(*tree, "struct Journal");
    r.field("launcher_sha", j.launcher_sha).required();
    r.field("files", j.files, read_entries).required();
    r.accept_sequence();
    if (auto done = r.finish(); !done) return common::fail(std::move(done.error()));
    return j;
}

}  // namespace updater
