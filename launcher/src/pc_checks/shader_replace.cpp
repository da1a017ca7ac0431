#include "pc_checks/shader_replace.hpp"

#include <algorithm>
#include <array>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace pc_checks {
namespace {

// Only these names of the shipped folder are known here; every other file counts as foreign, which is why
// cleaning moves files aside instead of deleting them.
// clang-format off
constexpr std::array<std::string_view, 5> known_files = {
    "002e93a6cc2aa355.compute.dxil",
    "002e93a6cc2aa355.compute.interface",
    "002e93a6cc2aa355.compute.views",
    "02737aba304c298a.compute.dxil",
    "ffd9788ba9fec033.compute.views",
};
// clang-format on

#ifndef SORVANE_BUILD_TREE_SHADERS
#define SORVANE_BUILD_TREE_SHADERS ""
#endif
constexpr std::string_view build_tree_shaders = SORVANE_BUILD_TREE_SHADERS;

bool has_hlsl_extension(const std::string& name) {
    auto ext = platform::extension(name);
    return ext && common::iequals_ascii(*ext, "hlsl");
}

}  // namespace

std::span<const std::string_view> known_shader_files() { return known_files; }

bool is_known_shader_file(std::string_view lower_case_name) {
    return std::binary_search(known_files.begin(), known_files.end(), lower_case_name);
}

std::optional<std::string> find_shader_replace_dir(const settings::Config& config, const std::string& runtime_folder) {
    const auto& configured = config.paths.shader_replace;
    if (!configured.empty()) {
        if (platform::is_folder(configured)) return configured;
        return std::nullopt;
    }
    if (auto beside = platform::join(runtime_folder, "shader-replace"); platform::is_folder(beside)) return beside;
    if (!build_tree_shaders.empty() && platform::is_folder(std::string(build_tree_shaders)))
        return std::string(build_tree_shaders);
    return std::nullopt;
}

ShaderScan scan_shader_replace(const std::string& folder) {
    ShaderScan scan;
    auto entries = platform::list_folder(folder);
    if (!entries) return scan;
    std::vector<std::string> files;
    for (const auto& entry : *entries)
        if (platform::is_file(platform::join(folder, entry.name))) files.push_back(entry.name);

    if (std::any_of(files.begin(), files.end(), has_hlsl_extension)) {
        scan.hlsl_found = true;
        scan.known_count = files.size();
        return scan;
    }
    std::sort(files.begin(), files.end());
    for (const auto& name : files) {
        if (!common::is_valid_utf8(name)) continue;
        const auto lower = common::ascii_lower(name);
        if (is_known_shader_file(lower)) {
            ++scan.known_count;
            continue;
        }
        if (lower == ".shader-pack-version") scan.pack_version_found = true;
        if (lower.ends_with(".dxil")) ++scan.foreign_dxil_count;
        scan.foreign_files.push_back(platform::join(folder, name));
    }
    return scan;
}

}  // namespace pc_checks
