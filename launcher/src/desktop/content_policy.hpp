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

// A page URI that may be shown in the window: the page document itself, with any query or fragment.
inline bool is_page_document(std::string_view uri) {
    if (!uri.starts_with(kPageUrl)) return false;
    const auto rest = uri.substr(kPageUrl.size());
    return rest.empty() || rest.front() == '#' || rest.front() == '?';
}

// A URI of the page's own origin (what the page may load, and where commands are accepted from).
inline bool from_page_origin(std::string_view uri) {
    return uri.starts_with(kPageOrigin) && uri.substr(kPageOrigin.size()).starts_with('/');
}

}  // namespace desktop
