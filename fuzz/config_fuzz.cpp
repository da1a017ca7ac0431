// launcher-config.json: a text that reads, migrated as at load time, writes and reads back to the same
// configuration, and the migrations change nothing the second time.
#include <cmath>

#include "check.hpp"
#include "settings/config.hpp"
#include "settings/config_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto config = settings::parse_config_text(fuzz_text(data, size));
    if (!config) {
        FUZZ_CHECK(!config.error().text().empty());
        return 0;
    }
    // No launcher folder beside a runtime here: the runtime path migration only looks at the files.
    const std::optional<std::string> folder = "/nonexistent/sorvane-fuzz";
    settings::migrate_runtime_exe_path(config->paths, folder);
    settings::migrate_launch_options(config->launch);
    (void)settings::validate_config(*config);

    auto text = settings::write_config_indented(*config);
    FUZZ_CHECK(text.has_value());
    auto back = settings::parse_config_text(*text);
    FUZZ_CHECK(back.has_value());

    // A mip bias beyond float range (or NaN) is written as null.
    auto expected = *config;
    if (expected.launch.mip_bias && !std::isfinite(*expected.launch.mip_bias)) expected.launch.mip_bias.reset();
    FUZZ_CHECK(*back == expected);
    FUZZ_CHECK(!settings::migrate_runtime_exe_path(back->paths, folder));
    FUZZ_CHECK(!settings::migrate_launch_options(back->launch));

    auto compact = settings::write_config_compact(*back);
    FUZZ_CHECK(compact.has_value());
    auto from_compact = settings::parse_config_text(*compact);
    FUZZ_CHECK(from_compact.has_value() && *from_compact == *back);
    return 0;
}
