#include "main/args.hpp"

#include "common/command_args.hpp"

namespace launcher {

namespace json = common::json;

CommandArgs::CommandArgs(std::string_view command, json::Node args) : command_(command), tree_(std::move(args)) {
    json::forget_positions(tree_);
}

common::Result<const json::Node*> CommandArgs::find(std::string_view key) const {
    bool repeated = false;
    const json::Node* found = json::find_member(tree_, key, &repeated);
    if (repeated) return std::unexpected(invalid(key, json::duplicate_field(json::Position{}, key)));
    return found;
}

common::Error CommandArgs::invalid(std::string_view key, const common::Error& cause) const {
    return common::invalid_args(key, command_, cause.text());
}

common::Result<const json::Node*> CommandArgs::node(std::string_view key) const {
    auto n = find(key);
    if (n && !*n) return std::unexpected(common::invalid_args(key, command_, common::missing_key_cause(command_, key)));
    return n;
}

template <class T, class Read>
static common::Result<T> read_required(const CommandArgs& args, std::string_view key, Read read) {
    auto n = args.node(key);
    if (!n) return std::unexpected(n.error());
    auto v = read(**n);
    if (!v) return std::unexpected(args.invalid(key, v.error()));
    return std::move(*v);
}

common::Result<std::string> CommandArgs::string(std::string_view key) const {
    return read_required<std::string>(*this, key, json::read_string);
}

common::Result<bool> CommandArgs::boolean(std::string_view key) const {
    return read_required<bool>(*this, key, json::read_bool);
}

common::Result<std::uint64_t> CommandArgs::unsigned_integer(std::string_view key) const {
    return read_required<std::uint64_t>(*this, key, json::read_u64);
}

common::Result<std::map<std::string, std::string>> CommandArgs::string_map(std::string_view key) const {
    return read_required<std::map<std::string, std::string>>(*this, key, json::read_string_map);
}

common::Result<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
    return read_required<std::vector<std::string>>(*this, key, json::read_string_list);
}

common::Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
    auto n = find(key);
    if (!n) return std::unexpected(std::move(n.error()));
    if (!*n) return std::optional<std::string>();
    auto v = json::read_optional_string(**n);
    if (!v) return std::unexpected(invalid(key, v.error()));
    return *v;
}

}  // namespace launcher
