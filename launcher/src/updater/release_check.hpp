#pragma once
// The release check: the latest release of the update repository on the release service, its update
// archive and checksum file, and whether it is newer than this launcher.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"
#include "platform/http.hpp"

namespace updater {

inline constexpr std::string_view current_version = "0.3.0-pre";
inline constexpr std::string_view update_repository = "tarnwick/sorvane";
inline constexpr std::string_view service_name = "GitHub";
inline constexpr std::string_view service_api_host = "api.github.com";
inline constexpr std::string_view service_web_host = "github.com";
inline constexpr std::string_view archive_asset_name = "sorvane-win64.zip";
inline constexpr std::string_view checksum_asset_name = "SHA256SUMS.txt";

// How the updater reaches the network. The launcher uses the defaults; test hosts send host names to a
// loopback server.
struct UpdaterNetwork {
    std::optional<platform::http::TestNetwork> test_network;
    // Tests only: how long a whole text reply (the release record, the checksum file) may take to arrive,
    // in place of the client's request timeout.
    std::optional<std::chrono::milliseconds> text_limit;
};

// The request timeout of the release check, in seconds: for the reply's head, and again for its whole body.
inline constexpr int release_check_timeout_seconds = 20;

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
    std::string release_name;
    std::string release_url;
    std::string notes;
    std::optional<std::string> asset_url;
    std::optional<std::uint64_t> asset_size;
    std::optional<std::string> checksums_url;
    std::string source;
};

// The reply form: every key, in order, null for an absent value.
common::json::Value update_info_json(const UpdateInfo& info);

// The latest-release reply as read from the service.
struct GitHubAsset {
    std::string name;
    std::string browser_download_url;
    std::uint64_t size = 0;
};
struct GitHubRelease {
    std::string tag_name;
    std::string name;
    std::string body;
    std::string html_url;
    std::vector<GitHubAsset> assets;
};
// Strict: one JSON value, `tag_name` required, no key twice, no null; messages end with the position.
common::Result<GitHubRelease> parse_github_release(std::string_view text);
// What the check answers for a release.
UpdateInfo update_info_for(const GitHubRelease& release);

// True only for "https://" followed by one of six host names exactly, then "/" or the end.
bool is_allowed_update_host(std::string_view url);

// A new client for the updater: 15 s to connect, the given request timeout, "SORVANE-Launcher/0.3.0-pre",
// at most 10 redirects, each target tested with is_allowed_update_host.
// Error context: "Creating HTTP client for updater".
common::Result<platform::http::Client> make_updater_client(int request_timeout_seconds,
                                                           const UpdaterNetwork& network = {});

// Asks the service for the latest release (20-second request timeout, which also bounds reading the whole
// reply).
common::Result<UpdateInfo> check_for_update(const UpdaterNetwork& network = {});

}  // namespace updater
