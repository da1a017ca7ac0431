/*
 * Turns the untyped JSON options of an open dialog into a DialogOptions value, and a file
 * extension into a glob pattern. Reading checks one key after another and stops at the first value
 * of the wrong type; the error names that key, and nothing half-filled is returned. Extensions are
 * stored as the page sent them, so whoever builds the dialog's filters has to pass each one
 * through extension_glob.
 */
#include "desktop/dialog_options.hpp"

#include <cctype>

#include "common/command_args.hpp"

namespace desktop {

namespace {

common::Error bad_option(std::string_view key, std::string_view cause) {
    return common::invalid_args(key, "open", cause);
}

}  // namespace

common::Result<DialogOptions> read_dialog_options(const launcher::JsonValue& options) {
    DialogOptions out;
    if (options.is_null()) return out;
    if (!options.is_object()) return common::fail(bad_option("options", "expected an object"));
    auto flag = [&](const char* key, bool& target) -> common::Result<> {
        // An absent or null key keeps the default already in `out`; only a present value of
        // another type is an error.
        if (!options.contains(key) || options[key].is_null()) return {};
        if (!options[key].is_boolean()) return common::fail(bad_option(key, "expected a boolean"));
        target = options[key].get<bool>();
        return {};
    };
    auto text = [&](const char* key, std::string& target) -> common::Result<> {
        if (!options.contains(key) || options[key].is_null()) return {};
        if (!options[key].is_string()) return common::fail(bad_option(key, "expected a string"));
        target = options[key].get<std::string>();
        return {};
    };
    if (auto r = flag("directory", out.directory); !r) return std::unexpected(r.error());
    if (auto r = flag("multiple", out.multiple); !r) return std::unexpected(r.error());
    if (auto r = text("title", out.title); !r) return std::unexpected(r.error());
    if (auto r = text("defaultPath", out.default_path); !r) return std::unexpected(r.error());
    if (options.contains("filters") && !options["filters"].is_null()) {
        const auto& filters = options["filters"];
        if (!filters.is_array()) return common::fail(bad_option("filters", "expected a list"));
        for (const auto& f : filters) {
            if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array())
                return common::fail(bad_option("filters", "expected {name, extensions}"));
            DialogFilter filter;
            // A missing or non-string name just leaves the name empty, whereas a malformed
            // extensions list fails the whole read.
            if (f.contains("name") && f["name"].is_string()) filter.name = f["name"].get<std::string>();
            for (const auto& ext : f["extensions"]) {
                if (!ext.is_string()) return common::fail(bad_option("filters", "an extension must be a string"));
                filter.extensions.push_back(ext.get<std::string>());
            }
            out.filters.push_back(std::move(filter));
        }
    }
    return out;
}

std::string extension_glob(const std::string& extension) {
    if (extension == "*" || extension.empty()) return "*";
    std::string glob = "*.";
    // The unsigned type matters: std::isalpha is undefined for negative values, which a plain char
    // may hold for bytes above 127.
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(c));
            glob += static_cast<char>(std::toupper(c));
            glob += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            // A one-character set makes a glob metacharacter match itself: "a*" becomes
            // "*.[aA][*]".
            glob += '[';
            glob += static_cast<char>(c);
            glob += ']';
        } else {
            glob += static_cast<char>(c);
        }
    }
    return glob;
}

}  // namespace desktop
