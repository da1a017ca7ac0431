#pragma once
// Key names of bindings.ini: letters and digits, F1 to F12, Num0 to Num9, Windows virtual-key codes
// 0x01 to 0xFE and the named keys with their accepted spellings.

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace bindings {

// The canonical key name of one token (any accepted spelling, white space around it ignored).
// Errors: "Unsupported key binding: {token}"; "Invalid hex virtual key code: {token}" over the number
// reader's cause; "Virtual key code must be between 0x01 and 0xFE: {token}".
// The token must not be an unbound word (callers drop those first).
common::Result<std::string> normalize_key_name(std::string_view token);

// Empty, "off", "unbound" or "none" (white space trimmed, ASCII case ignored): no key.
bool is_unbound_value(std::string_view text);

}  // namespace bindings
