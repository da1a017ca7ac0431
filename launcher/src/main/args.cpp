#include "main/args.hpp"

#include "common/command_args.hpp"

namespace launcher {

namespace json = common::json;

CommandArgs::CommandArgs(std::string_view command, const json::Value& args)
    : command_(command), value_(args), tree_(json::tree_from_value(args)) {}

const json::Node* CommandArgs::find(std::string_view key) const {
    if (tree_.kind != json::Kind::object) return nullptr;
    const json::Node* found = nullptr;
    for (const auto& m : tree_.members)
        if (m.key == key) found = &m.value;
    return found;
}

common::Error CommandArgs::invalid(std::string_view key, const common::Error& cause) const {
    return common::invalid_args(key, command_, cause.text());
}

common::Result<const json::Node*> CommandArgs::node(std::string_view key) const {
    const json::Node* n = find(key);
    if (!n) return std::unexpected(common::invalid_args(key, command_, common::missing_key_cause(command_, key)));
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
    const json::Node* n = find(key);
    if (!n) return std::optional<std::string>();
    auto v = json::read_optional_string(*n);
    if (!v) return std::unexpected(invalid(key, v.error()));
    return *v;
}

}  // namespace launcher
