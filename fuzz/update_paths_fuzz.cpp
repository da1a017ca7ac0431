// Update paths (archive member names and journal paths): an accepted name has only plain components, one
// accepted under Windows' rules is accepted without them, and its journal text reads back as the same
// components, which pass the check again.
#include "check.hpp"
#include "platform/path.hpp"
#include "updater/update_files.hpp"

namespace {

void check_components(const updater::UpdatePath& path) {
    FUZZ_CHECK(!path.empty());
    for (const auto& part : path) {
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        FUZZ_CHECK(part.find_first_of("/\\") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto name = fuzz_text(data, size);
    // Linux reads every name as written; Windows' rules refuse more names, never fewer.
    const platform::NameRules as_written{};
    auto plain = updater::sanitize_update_path(name, as_written);
    auto windows = updater::sanitize_update_path(name, platform::windows_name_rules());
    (void)updater::stored_path_components(name);
    if (windows) {
        FUZZ_CHECK(plain.has_value() && *plain == *windows);
        for (const auto& part : *windows) {
            FUZZ_CHECK(part.find(':') == std::string::npos);
            FUZZ_CHECK(!part.ends_with('.') && !part.ends_with(' '));
            FUZZ_CHECK(!platform::is_device_name(part));
        }
    }
    if (!plain) return 0;
    check_components(*plain);
    const auto text = updater::update_path_text(*plain);
    FUZZ_CHECK(updater::stored_path_components(text) == *plain);
    auto again = updater::sanitize_update_path(text, as_written);
    FUZZ_CHECK(again.has_value() && *again == *plain);
    FUZZ_CHECK(updater::update_target("/install", *plain).starts_with("/install/"));
    return 0;
}
