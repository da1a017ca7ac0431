// settings.ini: the reader takes any text; an edit built from the input either is refused or gives a text
// that reads back with the edited values, and applying the same edit to it again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include "check.hpp"
#include "common/text.hpp"
#include "settings/option_table.hpp"
#include "settings/settings_file.hpp"

namespace {

// A change for one row: one of its choices, "default", or any text.
std::string change_value(FuzzedDataProvider& in, const settings::OptionSpec& row) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return "default";
        case 1: return in.ConsumeRandomLengthString(16);
        default:
            return std::string(row.choices[in.ConsumeIntegralInRange<std::size_t>(0, row.choices.size() - 1)].name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto table = settings::option_table();
    settings::SettingsChanges changes;
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        if (in.ConsumeBool()) {
            changes[in.ConsumeRandomLengthString(12)] = in.ConsumeRandomLengthString(8);
        } else {
            const auto& row = table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
            changes[std::string(row.key)] = change_value(in, row);
        }
    }
    const std::string old_text = in.ConsumeRemainingBytesAsString();

    const auto old_values = settings::parse_settings_ini(old_text);
    for (const auto& [key, value] : old_values) {
        FUZZ_CHECK(settings::find_option(key) != nullptr);
        FUZZ_CHECK(value != "default");
    }
    // The file reader refuses anything else before an edit.
    if (!common::is_valid_utf8(old_text)) return 0;

    auto edited = settings::edit_settings_text(old_text, changes);
    FUZZ_CHECK(edited.has_value() == settings::validate_settings_changes(changes).has_value());
    if (!edited) return 0;

    const auto values = settings::parse_settings_ini(*edited);
    for (const auto& [key, value] : changes) {
        const auto* row = settings::find_option(key);
        FUZZ_CHECK(row != nullptr);
        auto canonical = settings::normalize_option_value(row->choices, value);
        FUZZ_CHECK(canonical.has_value());
        auto it = values.find(key);
        if (*canonical == "default") {
            FUZZ_CHECK(it == values.end());
        } else {
            FUZZ_CHECK(it != values.end() && it->second == *canonical);
        }
    }
    // Options the edit does not name keep their values.
    for (const auto& [key, value] : old_values) {
        if (changes.contains(key)) continue;
        auto it = values.find(key);
        FUZZ_CHECK(it != values.end() && it->second == value);
    }

    auto twice = settings::edit_settings_text(*edited, changes);
    FUZZ_CHECK(twice.has_value() && *twice == *edited);
    return 0;
}
