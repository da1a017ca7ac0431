#pragma once
// The bodies of the commands load_bindings, save_bindings and reset_bindings. The dispatcher reads the
// arguments and holds `file_lock` around each call; each replies the BindingsReply as JSON.

#include <string>

#include "bindings/bindings.hpp"
#include "common/error.hpp"
#include "common/json.hpp"

namespace bindings {

// Reads the file the arguments point at (`bindings_file_path`); no file gives the defaults, `exists` false.
common::Result<common::json::Value> load_bindings_command(const std::string& data_dir, const std::string& bindings_path,
                                                          const std::string& game_dir);
// Validates and writes the decoded bindings.
common::Result<common::json::Value> save_bindings_command(const std::string& data_dir, const std::string& bindings_path,
                                                          const std::string& game_dir, const Bindings& bindings);
// Writes the defaults.
common::Result<common::json::Value> reset_bindings_command(const std::string& data_dir,
                                                           const std::string& bindings_path,
                                                           const std::string& game_dir);

}  // namespace bindings
