/*
 * Carries out the load, save and reset commands for the bindings file. Each one works out the
 * file's path, reads or writes there, and passes the outcome through reply_of, so all three answer
 * in the same JSON form or with the file step's error.
 */
#include "bindings/bindings_commands.hpp"

#include <utility>

#include "bindings/bindings_file.hpp"
#include "bindings/bindings_json.hpp"

namespace bindings {

using common::Result;
using common::json::Value;

namespace {

Result<Value> reply_of(Result<BindingsReply> reply) {
    if (!reply) return std::unexpected(std::move(reply.error()));
    return bindings_reply_to_json(*reply);
}

}  // namespace

Result<Value> load_bindings_command(const std::string& data_dir, const std::string& bindings_path,
                                    const std::string& game_dir) {
    // The path helper takes the data folder last, while the commands take it first; all three are
    // strings, so a swap would still compile.
    return reply_of(read_bindings_file(bindings_file_path(bindings_path, game_dir, data_dir)));
}

Result<Value> save_bindings_command(const std::string& data_dir, const std::string& bindings_path,
                                    const std::string& game_dir, const Bindings& bindings) {
    return reply_of(write_bindings_file(bindings_file_path(bindings_path, game_dir, data_dir), bindings));
}

Result<Value> reset_bindings_command(const std::string& data_dir, const std::string& bindings_path,
                                     const std::string& game_dir) {
    return reply_of(write_bindings_file(bindings_file_path(bindings_path, game_dir, data_dir), default_bindings()));
}

}  // namespace bindings
