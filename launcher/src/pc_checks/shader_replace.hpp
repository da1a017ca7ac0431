#pragma once
// The runtime's shader-replacement folder: where it is, and which of its files are not the runtime's own.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/config.hpp"

namespace pc_checks {

// The names of the shader files the runtime release ships that are known here (the data file
// known_shader_files.txt), lower-case, sorted by bytes.
std::span<const std::string_view> known_shader_files();
// A SORVANE shader file's name, given in lower case: one of the known names, or a name of the shipped form
// (16 hexadecimal digits, ".", and one of the release's ten stages and kinds, such as "compute.dxil").
bool is_known_shader_file(std::string_view lower_case_name);

struct ShaderScan {
    std::vector<std::string> foreign_files;  // full paths, sorted component by component
    std::size_t known_count = 0;
    std::size_t foreign_dxil_count = 0;
    bool pack_version_found = false;  // a foreign ".shader-pack-version" file
    bool hlsl_found = false;          // a shader source folder: no file counts as foreign
};

// paths.shaderReplace when set (that folder or none), else `<runtime folder>/shader-replace`, else the
// build tree's shader folder, each only when it is a folder.
std::optional<std::string> find_shader_replace_dir(const settings::Config& config, const std::string& runtime_folder);

// The files directly in the folder (links followed, subfolders skipped). A folder that cannot be listed
// gives an empty scan.
ShaderScan scan_shader_replace(const std::string& folder);

}  // namespace pc_checks
