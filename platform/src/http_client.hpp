#pragma once
// What both system halves of the HTTP client share: texts and the resolution of redirect locations.

#include <chrono>
#include <string>

#include "common/error.hpp"

namespace platform::http::detail {

// "2 seconds", "1 second", "1500 ms".
std::string duration_text(std::chrono::milliseconds d);

// A redirect location resolved against the location that sent it (relative references as URLs resolve
// them: "/x", "x", "../x", "?q", "//host/x"; dot segments removed). A location with blanks or control
// characters, or one that leaves no host, fails: "{base} redirected to an invalid location {location}".
common::Result<std::string> resolve_location(const std::string& base, const std::string& location);

}  // namespace platform::http::detail
