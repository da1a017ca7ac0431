#include "platform/system_programs.hpp"

namespace platform {

common::Result<std::optional<std::string>> system_programs_folder() { return std::optional<std::string>(); }

std::string console_output_text(std::string_view bytes) { return std::string(bytes); }
std::string console_output_bytes(std::string_view text) { return std::string(text); }

}  // namespace platform
