#pragma once
// Where the page comes from and what it may load: the page scheme and origin, and the content-security
// policy sent with every page file. The page talks to the shell through a script message handler, not over
// the network, so it may open no connection at all.

#include <string_view>

namespace desktop {

inline constexpr std::string_view kPageScheme = "sorvane";
inline constexpr std::string_view kPageOrigin = "sorvane://app";
inline constexpr std::string_view kPageUrl = "sorvane://app/index.html";

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'none'";

}  // namespace desktop
