// The latest-release reply of the release service: any text either fails with a message or gives a
// release whose answer offers an update only with an archive, and names the archive and checksum file of
// the release (the download checks their hosts).
#include "check.hpp"
#include "updater/release_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto release = updater::parse_github_release(fuzz_text(data, size));
    if (!release) {
        FUZZ_CHECK(!release.error().text().empty());
        return 0;
    }
    const auto info = updater::update_info_for(*release);
    FUZZ_CHECK(info.current_version == updater::current_version);
    if (info.update_available) FUZZ_CHECK(info.asset_url.has_value());
    bool archive = false, checksums = false;
    for (const auto& asset : release->assets) {
        if (info.asset_url == asset.browser_download_url) archive = true;
        if (info.checksums_url == asset.browser_download_url) checksums = true;
    }
    FUZZ_CHECK(!info.asset_url || archive);
    FUZZ_CHECK(!info.checksums_url || checksums);
    (void)updater::update_info_json(info);
    for (const auto& asset : release->assets) (void)updater::is_allowed_update_host(asset.browser_download_url);
    return 0;
}
