#pragma once
// bindings.ini: where it lies, its strict reader and its validating writer.

#include <string>
#include <string_view>

#include "bindings/bindings.hpp"
#include "common/error.hpp"

namespace bindings {

// The configured bindings path when not empty, else `bindings.ini` in the game folder when that is
// not empty, else `bindings.ini` in the launcher data folder. The texts are used untrimmed.
std::string bindings_file_path(std::string_view bindings_path, std::string_view game_dir, std::string_view data_dir);

// Reads the file strictly; each refusal names its line ("bindings.ini line {}: ..."). No file (or no
// folder on the path) gives the defaults with `exists` false and creates nothing. Other read failures,
// text that is not UTF-8 included, come under "Reading {path}".
common::Result<BindingsReply> read_bindings_file(const std::string& path);

// Validates and normalises the bindings, then writes the whole file through the atomic writer.
// Nothing is written when a check fails. Replies `exists` true with the normalised bindings.
common::Result<BindingsReply> write_bindings_file(const std::string& path, const Bindings& bindings);

// Appends one action line to `text`: "{action} = {keys}" when `keys` has a non-empty list for it,
// otherwise "{action} = none" when `write_none` is set, and nothing when it is not.
// The pure parts of the reader and the writer, for tests and fuzzing.

// The strict reader of a text already known to be UTF-8.
common::Result<Bindings> parse_bindings_text(std::string_view text);
// The writer's checks in their order; gives the normalised bindings.
common::Result<Bindings> validate_bindings(const Bindings& bindings);
// The whole file text of normalised bindings.
std::string compose_bindings_text(const Bindings& bindings);

void write_binding_line(const KeyMap& keys, std::string& text, std::string_view action, bool write_none);

}  // namespace bindings
