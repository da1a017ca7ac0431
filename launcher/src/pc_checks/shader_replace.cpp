#include "pc_checks/shader_replace.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace pc_checks {

// The text of known_shader_files.txt, compiled in by the build.
extern const std::string_view kKnownShaderFiles;

namespace {

// The stages and kinds of the shader files a release ships, after the 16 hexadecimal digits of a name.
constexpr std::array<std::string_view, 10> shipped_kinds = {
    "compute.dxil", "compute.views", "pixel.dxil",    "compute.interface", "vertex.dxil",
    "compute.cbvs", "compute.srvs",  "compute.tsrvs", "compute.tuavs",     "mesh.dxil",
};

bool has_shipped_form(std::string_view name) {
    constexpr std::size_t digits = 16;
    if (name.size() <= digits + 1 || name[digits] != '.') return false;
    for (char c : name.substr(0, digits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return std::find(shipped_kinds.begin(), shipped_kinds.end(), name.substr(digits + 1)) != shipped_kinds.end();
}

// The names of the data file: every line that is neither empty nor a comment, sorted by bytes.
const std::vector<std::string_view>& known_files() {
    static const std::vector<std::string_view> files = [] {
        std::vector<std::string_view> out;
        for (auto line : common::split(kKnownShaderFiles, '\n')) {
            line = common::trim_ascii(line);
            if (!line.empty() && line.front() != '#') out.push_back(line);
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

#ifndef SORVANE_BUILD_TREE_SHADERS
#define SORVANE_BUILD_TREE_SHADERS ""
#endif
constexpr std::string_view build_tree_shaders = SORVANE_BUILD_TREE_SHADERS;

bool has_hlsl_extension(const std::string& name) {
    auto ext = platform::extension(name);
    return ext && common::iequals_ascii(*ext, "hlsl");
}

}  // namespace

std::span<const std::string_view> known_shader_files() { return known_files(); }

bool is_known_shader_file(std::string_view lower_case_name) {
    const auto& files = known_files();
    return std::binary_search(files.begin(), files.end(), lower_case_name) || has_shipped_form(lower_case_name);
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
