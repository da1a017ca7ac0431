#pragma once
// The state of each runtime package as the page sees it: every present file is hashed from disk on each
// call, nothing is cached.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "runtimes/catalog.hpp"

namespace runtimes {

enum class RuntimeState {
    verified,   // every file present and matching
    installed,  // every file present, at least one not matching (or unreadable, or over the digest cap)
    missing,    // at least one file absent; wins over installed
};

// "Verified", "Installed", "Missing"
std::string_view state_name(RuntimeState state);

struct RuntimeStatus {
    std::string id;
    std::string title;
    std::string detail;
    std::string folder;  // as the catalog writes it
    RuntimeState status = RuntimeState::missing;
    std::vector<std::string> missing;     // catalog order
    std::vector<std::string> mismatched;  // catalog order
};

RuntimeStatus runtime_package_status(const std::string& runtime_folder, const RuntimePackage& package);

// One status per package in catalog order; without a runtime folder every package is Missing with all its
// files listed.
std::vector<RuntimeStatus> collect_runtime_status(const Catalog& catalog,
                                                  const std::optional<std::string>& runtime_folder);

// The status list as the commands reply it: {id, title, detail, folder, status, missing, mismatched}.
common::json::Value status_list_json(const std::vector<RuntimeStatus>& list);

}  // namespace runtimes
