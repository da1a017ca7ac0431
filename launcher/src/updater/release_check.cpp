#include "updater/release_check.hpp"

#include <array>
#include <chrono>

#include <fmt/format.h>

#include "common/text.hpp"
#include "updater/release_version.hpp"

namespace updater {

namespace json = common::json;
using common::Result;

namespace {

// The release service's web, API and upload hosts, the two hosts it serves release files from, and one
// further source-code hosting site.
constexpr std::array<std::string_view, 6> allowed_hosts = {
    "github.com",
    "api.github.com",
    "uploads.github.com",
    "objects.githubusercontent.com",
    "release-assets.githubusercontent.com",
    "gitlab.com",
};

Result<GitHubAsset> read_asset(const json::Node& node) {
    GitHubAsset asset;
    json::RecordReader r(node, "struct GitHubAsset");
    r.field("name", asset.name).required();
    r.field("browser_download_url", asset.browser_download_url).required();
    r.field("size", asset.size);
    if (auto done = r.finish(); !done) return common::fail(std::move(done.error()));
    return asset;
}

Result<std::vector<GitHubAsset>> read_assets(const json::Node& node) {
    if (node.kind != json::Kind::array) return common::fail(json::invalid_type(node, "a sequence"));
    std::vector<GitHubAsset> assets;
    assets.reserve(node.items.size());
    for (const auto& item : node.items) {
        auto asset = read_asset(item);
        if (!asset) return common::fail(std::move(asset.error()));
        assets.push_back(std::move(*asset));
    }
    return assets;
}

const GitHubAsset* find_asset(const std::vector<GitHubAsset>& assets, std::string_view wanted) {
    for (const auto& a : assets)
        if (common::iequals_ascii(a.name, wanted)) return &a;
    return nullptr;
}

bool is_blank(std::string_view s) { return common::trim_unicode(s).empty(); }

}  // namespace

json::Value update_info_json(const UpdateInfo& info) {
    json::Value v = json::Value::object();
    v["currentVersion"] = info.current_version;
    v["latestVersion"] = info.latest_version;
    v["updateAvailable"] = info.update_available;
    v["releaseName"] = info.release_name;
    v["releaseUrl"] = info.release_url;
    v["notes"] = info.notes;
    v["assetUrl"] = info.asset_url ? json::Value(*info.asset_url) : json::Value(nullptr);
    v["assetSize"] = info.asset_size ? json::Value(*info.asset_size) : json::Value(nullptr);
    v["checksumsUrl"] = info.checksums_url ? json::Value(*info.checksums_url) : json::Value(nullptr);
    v["source"] = info.source;
    return v;
}

Result<GitHubRelease> parse_github_release(std::string_view text) {
    auto tree = json::parse_tree(text);
    if (!tree) return common::fail(std::move(tree.error()));
    GitHubRelease release;
    json::RecordReader r(*tree, "struct GitHubRelease");
    r.field("tag_name", release.tag_name).required();
    r.field("name", release.name);
    r.field("body", release.body);
    r.field("html_url", release.html_url);
    r.field("assets", release.assets, read_assets);
    if (auto done = r.finish(); !done) return common::fail(std::move(done.error()));
    return release;
}

UpdateInfo update_info_for(const GitHubRelease& release) {
    UpdateInfo info;
    info.current_version = std::string(current_version);
    std::string_view latest = common::trim_unicode(release.tag_name);
    while (!latest.empty() && (latest.front() == 'v' || latest.front() == 'V')) latest.remove_prefix(1);
    info.latest_version = std::string(latest);

    const GitHubAsset* archive = find_asset(release.assets, archive_asset_name);
    const GitHubAsset* checksums = find_asset(release.assets, checksum_asset_name);
    auto current = parse_release_version(current_version);
    auto newest = parse_release_version(info.latest_version);
    info.update_available =
        archive && current && newest && compare_release_versions(*newest, *current) == std::strong_ordering::greater;

    info.release_name = is_blank(release.name) ? release.tag_name : release.name;
    info.release_url = !release.html_url.empty()
                           ? release.html_url
                           : fmt::format("https://{}/{}/releases/latest", service_web_host, update_repository);
    info.notes = release.body;
    if (archive) {
        info.asset_url = archive->browser_download_url;
        info.asset_size = archive->size;
    }
    if (checksums) info.checksums_url = checksums->browser_download_url;
    info.source = std::string(service_name);
    return info;
}

bool is_allowed_update_host(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || !url.starts_with(scheme)) return false;
    std::string_view rest = url.substr(scheme.size());
    std::string_view host = rest.substr(0, rest.find('/'));
    for (auto allowed : allowed_hosts)
        if (host == allowed) return true;
    return false;
}

Result<platform::http::Client> make_updater_client(int request_timeout_seconds, const UpdaterNetwork& network) {
    platform::http::ClientOptions o;
    o.connect_timeout = std::chrono::seconds(15);
    o.request_timeout = std::chrono::seconds(request_timeout_seconds);
    o.user_agent = fmt::format("SORVANE-Launcher/{}", current_version);
    o.max_redirects = 10;
    o.allow_target = [](const std::string& url) -> Result<> {
        if (is_allowed_update_host(url)) return {};
        return common::fail(fmt::format("Refusing to follow a redirect to {}: not an update host", url));
    };
    o.test_network = network.test_network;
    return common::add_context(platform::http::Client::create(std::move(o)), "Creating HTTP client for updater");
}

Result<UpdateInfo> check_for_update(const UpdaterNetwork& network) {
    std::string url = fmt::format("https://{}/repos/{}/releases/latest", service_api_host, update_repository);
    auto client = make_updater_client(release_check_timeout_seconds, network);
    if (!client) return common::fail(std::move(client.error()));

    auto response = client->get(url, {{"Accept", "application/json"},
                                      {"Accept", "application/vnd.github+json"},
                                      {"X-GitHub-Api-Version", "2022-11-28"}});
    if (!response)
        return common::fail_with_context(std::move(response.error()),
                                         fmt::format("Checking {} for SORVANE updates", service_name));
    if (response->status() < 200 || response->status() > 299)
        return common::fail(
            fmt::format("{} returned HTTP {}", service_name, platform::http::status_line(response->status())));

    // The whole reply is one read within the request timeout, however slowly it trickles in.
    auto body = response->read_all(network.text_limit.value_or(std::chrono::seconds(release_check_timeout_seconds)));
    if (!body)
        return common::fail_with_context(std::move(body.error()),
                                         fmt::format("Reading the {} release response", service_name));

    auto release = parse_github_release(*body);
    if (!release)
        return common::fail_with_context(std::move(release.error()),
                                         fmt::format("Parsing the {} release metadata", service_name));
    return update_info_for(*release);
}

}  // namespace updater
