#pragma once
// ZIP archives for tests, written by make_zip.py.

#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// `members`: the archive's members in order, each {"name", "data" | "data_file" | "data_repeat",
// "method": "stored" | "deflated" | "bzip2", "damage": "crc" | "inflate" | "short_size" | "encrypted"}.
void make_zip(const std::string& path, const nlohmann::json& members);

}  // namespace testing_support
