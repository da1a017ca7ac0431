#include "settings/settings_file.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/atomic_write.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace settings {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::string_view default_value = "default";
constexpr double number_tolerance = 0.0001;

// The row a key of the file stands for when reading: every row but frame warp and resolution.
const OptionSpec* readable_row(std::string_view key) {
    const auto* row = find_option(key);
    if (!row || row->kind == OptionKind::frame_warp || row->kind == OptionKind::resolution) return nullptr;
    return row;
}

// The row a key of the file stands for when editing: every row but frame warp.
const OptionSpec* editable_row(std::string_view key) {
    const auto* row = find_option(key);
    if (!row || row->kind == OptionKind::frame_warp) return nullptr;
    return row;
}

// Lines split at LF, a CR before the LF removed; no empty line after a final LF.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto lf = text.find('\n');
        auto line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// A decimal floating-point reading of the whole text ("1.5", "+2", ".5", "1e3").
std::optional<double> read_decimal(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_comment_char(char c) { return c == '#' || c == ';'; }

std::string_view leading_space(std::string_view s) {
    return s.substr(0, s.size() - common::trim_start_unicode(s).size());
}

// The rewritten form of a key line that holds `=`: the text before the `=` and the spaces after it as they
// were, the new value, then the line's comment (with a blank in front when it followed the value directly).
std::string rewrite_line(std::string_view line, std::string_view value) {
    auto eq = line.find('=');
    auto before = line.substr(0, eq);
    auto after = line.substr(eq + 1);
    auto rest = common::trim_start_unicode(after);
    auto spaces = after.substr(0, after.size() - rest.size());
    std::string tail;
    auto comment = rest.find_first_of("#;");
    if (comment != std::string_view::npos) {
        auto old_value = common::trim_end_unicode(rest.substr(0, comment));
        tail = std::string(rest.substr(old_value.size()));
        if (!tail.empty() && is_comment_char(tail[0])) tail = " " + tail;
    }
    return fmt::format("{}={}{}{}", before, spaces, value, tail);
}

// Adds the new lines of one section to the output.
void add_section_lines(std::vector<std::string>& out, std::string_view section, const SettingsChanges& changes,
                       const std::set<std::string>& rewritten) {
    std::vector<std::string> lines;
    for (const auto& row : option_table())
        if (auto line = new_option_line(row, changes, section, rewritten)) lines.push_back(std::move(*line));
    if (lines.empty()) return;

    const auto header = fmt::format("[{}]", section);
    std::optional<std::size_t> header_at;
    for (std::size_t i = out.size(); i-- > 0;) {
        if (common::iequals_ascii(common::trim_unicode(out[i]), header)) {
            header_at = i;
            break;
        }
    }

    if (!header_at) {
        if (!out.empty() && !out.back().empty()) out.emplace_back();
        out.push_back(header);
        out.insert(out.end(), lines.begin(), lines.end());
        return;
    }

    std::size_t end = *header_at + 1;
    while (end < out.size() && !common::trim_start_unicode(out[end]).starts_with('[')) ++end;
    std::size_t insert_at = *header_at + 1;
    for (std::size_t i = *header_at + 1; i < end; ++i)
        if (parse_settings_line(out[i])) insert_at = i + 1;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(insert_at), lines.begin(), lines.end());
}

struct FileText {
    std::string text;
    bool exists = false;
};

common::Result<FileText> read_settings_text(const std::string& path) {
    auto bytes = platform::read_file(path);
    if (!bytes) {
        if (bytes.error().is_not_found()) return FileText{};
        return common::fail_with_context(std::move(bytes.error()), fmt::format("Reading {}", path));
    }
    if (!common::is_valid_utf8(*bytes))
        return common::fail_with_context(common::make_error("stream did not contain valid UTF-8"),
                                         fmt::format("Reading {}", path));
    return FileText{std::move(*bytes), true};
}

}  // namespace

std::string settings_ini_path(const std::string& data_dir) {
    return platform::join(data_dir, "7952987A", "settings.ini");
}

std::optional<SettingsLine> parse_settings_line(std::string_view line) {
    auto text = common::trim_unicode(line);
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') return std::nullopt;
    auto eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto key = common::trim_unicode(text.substr(0, eq));
    auto value = text.substr(eq + 1);
    value = common::trim_unicode(value.substr(0, value.find_first_of("#;")));
    return SettingsLine{key, value};
}

std::optional<std::string_view> normalize_option_value(std::span<const OptionChoice> choices, std::string_view value) {
    if (common::iequals_ascii(value, default_value)) return default_value;
    for (const auto& choice : choices)
        if (common::iequals_ascii(choice.name, value)) return choice.name;
    if (auto number = read_decimal(value)) {
        for (const auto& choice : choices)
            if (std::fabs(choice.value - *number) < number_tolerance) return choice.name;
    }
    return std::nullopt;
}

std::optional<std::string> comment_remainder(std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto comment = line.find_first_of("#;", eq + 1);
    if (comment == std::string_view::npos) return std::nullopt;
    return fmt::format("{}{}", leading_space(line), line.substr(comment));
}

std::optional<std::string> new_option_line(const OptionSpec& row, const SettingsChanges& changes,
                                           std::string_view section, const std::set<std::string>& rewritten) {
    auto change = changes.find(std::string(row.key));
    if (change == changes.end() || change->second == default_value) return std::nullopt;
    const bool wanted_advanced = section == "untested";
    if (row.advanced != wanted_advanced) return std::nullopt;
    if (rewritten.contains(change->first)) return std::nullopt;
    return fmt::format("{} = {}", row.key, change->second);
}

SettingsValues parse_settings_ini(std::string_view text) {
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    SettingsValues values;
    for (auto line : split_lines(text)) {
        auto parsed = parse_settings_line(line);
        if (!parsed) continue;
        const auto* row = readable_row(parsed->key);
        if (!row) continue;
        auto normal = normalize_option_value(row->choices, parsed->value);
        if (!normal) continue;
        if (*normal == default_value) values.erase(std::string(row->key));
        else values[std::string(row->key)] = std::string(*normal);
    }
    return values;
}

common::Result<> validate_settings_changes(const SettingsChanges& changes) {
    for (const auto& [key, value] : changes) {
        const auto* row = editable_row(key);
        if (!row) return common::fail(fmt::format("Unknown setting {}", key));
        if (row->kind == OptionKind::resolution) return common::fail(fmt::format("{} is a launch setting", key));
        if (value == default_value) continue;
        bool known = false;
        for (const auto& choice : row->choices) known = known || choice.name == value;
        if (!known) return common::fail(fmt::format("Invalid value for {}", row->label));
    }
    return {};
}

common::Result<std::string> edit_settings_text(std::string_view old_text, const SettingsChanges& changes) {
    if (auto valid = validate_settings_changes(changes); !valid) return std::unexpected(valid.error());

    std::string_view text = old_text;
    const bool has_bom = text.starts_with(bom);
    if (has_bom) text.remove_prefix(bom.size());
    const std::string_view eol = (text.empty() || text.find("\r\n") != std::string_view::npos) ? "\r\n" : "\n";
    auto lines = split_lines(text);
    // A last line without LF that ends in CR would end in CR LF once the line end is added, and that one
    // CR LF would turn the whole file to CR LF at the next save: its CRs are taken as part of the line end
    // (all of them: one left over would make the same CR LF).
    if (!text.ends_with('\n') && !lines.empty())
        while (lines.back().ends_with('\r')) lines.back().remove_suffix(1);

    // First pass: the last line of each key, and the keys whose last recognised value is "default".
    std::map<std::string_view, std::size_t> last_line;
    std::set<std::string_view> defaulted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto parsed = parse_settings_line(lines[i]);
        if (!parsed) continue;
        last_line[parsed->key] = i;
        const auto* row = editable_row(parsed->key);
        if (!row) continue;
        auto normal = normalize_option_value(row->choices, parsed->value);
        if (!normal) continue;
        if (*normal == default_value) defaulted.insert(parsed->key);
        else defaulted.erase(parsed->key);
    }

    // Second pass: each line gives zero or one output line.
    std::vector<std::string> out;
    std::set<std::string> rewritten;
    auto keep_comment = [&](std::string_view line) {
        if (auto rest = comment_remainder(line)) out.push_back(std::move(*rest));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = lines[i];
        auto parsed = parse_settings_line(line);
        const OptionSpec* row = parsed ? editable_row(parsed->key) : nullptr;
        if (!row) {
            out.emplace_back(line);
            continue;
        }
        auto change = changes.find(std::string(parsed->key));
        if (change != changes.end()) {
            if (change->second != default_value && last_line[parsed->key] == i) {
                out.push_back(rewrite_line(line, change->second));
                rewritten.insert(change->first);
            } else {
                keep_comment(line);
            }
            continue;
        }
        if (row->kind == OptionKind::resolution || defaulted.contains(parsed->key) ||
            common::iequals_ascii(parsed->value, default_value)) {
            keep_comment(line);
            continue;
        }
        out.emplace_back(line);
    }

    add_section_lines(out, "picture", changes, rewritten);
    add_section_lines(out, "untested", changes, rewritten);

    std::string result;
    if (has_bom) result += bom;
    for (const auto& line : out) {
        result += line;
        result += eol;
    }
    return result;
}

common::Result<SettingsValues> load_settings_ini(const std::string& data_dir) {
    auto file = read_settings_text(settings_ini_path(data_dir));
    if (!file) return std::unexpected(std::move(file.error()));
    return parse_settings_ini(file->text);
}

common::Result<SettingsValues> save_settings_ini(const std::string& data_dir, const SettingsChanges& changes) {
    const auto path = settings_ini_path(data_dir);
    auto file = read_settings_text(path);
    if (!file) return std::unexpected(std::move(file.error()));
    auto edited = edit_settings_text(file->text, changes);
    if (!edited) return std::unexpected(std::move(edited.error()));
    if (!(file->exists && *edited == file->text)) {
        if (auto written = platform::write_atomic(path, *edited); !written)
            return std::unexpected(std::move(written.error()));
    }
    return parse_settings_ini(*edited);
}

common::json::Value settings_values_to_json(const SettingsValues& values) {
    auto object = common::json::Value::object();
    for (const auto& [key, value] : values) object[key] = value;
    return object;
}

}  // namespace settings
