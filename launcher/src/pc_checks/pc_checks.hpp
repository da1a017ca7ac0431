#pragma once
// The PC checks: an ordered list of cards about the usual causes of crashes and low frame rates. They only
// read (the GPU list, memory, registry values, running programs, free space, files and one run of the
// runtime's `nvprofile` check); whatever cannot be read is said on its card or leaves the card out, so the
// checks never fail.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "pc_checks/pc_facts.hpp"
#include "pc_checks/system_queries.hpp"
#include "settings/config.hpp"

namespace pc_checks {

enum class CheckStatus { ok, warn, bad, info };

struct PcCheck {
    std::string id;
    std::string title;
    CheckStatus status = CheckStatus::info;
    std::string detail;
    std::optional<std::string> fix;  // the fix button's label; none when the card offers no fix
    bool admin = false;
    bool reboot = false;
    bool operator==(const PcCheck&) const = default;
};

// The registry values the checks read.
inline constexpr std::string_view memory_management_key =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
inline constexpr std::string_view gpu_preferences_key = "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";
inline constexpr std::string_view graphics_drivers_key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";

// What the cards ask beyond the facts; the system's answers in production, fixed ones in tests.
struct PcProbes {
    // A registry value's data, read through reg.exe.
    std::function<RegistryRead(const std::string& key, const std::string& name)> registry;
    std::function<std::optional<double>(const std::string& path)> drive_free_gb;
    // The exit code of `<exe> nvprofile` run in the folder; none when it cannot be started, -1 when it was
    // stopped at its limit.
    std::function<std::optional<int>(const std::string& exe, const std::string& folder)> runtime_nvprofile;
    std::optional<std::string> system_drive;  // the SystemDrive variable
};
PcProbes system_probes();

// Every card in its order, from the facts and the probes.
std::vector<PcCheck> build_pc_checks(const PcFacts& facts, const PcProbes& probes, const settings::Config& config,
                                     const std::string& runtime_folder, const std::string& console,
                                     const std::string& texture);

// Gathers the facts and builds the cards with the system's answers.
std::vector<PcCheck> run_pc_checks(const settings::Config& config, const std::string& runtime_folder,
                                   const std::string& console, const std::string& texture);

// The cards one by one, for the tests of their rules.
PcCheck gpu_card(const PcFacts& facts);
std::optional<PcCheck> driver_card(const PcFacts& facts);
std::optional<PcCheck> preset_card(const PcFacts& facts, const std::string& console, const std::string& texture);
PcCheck pagefile_card(const PcFacts& facts, const PcProbes& probes);
std::optional<PcCheck> nvprofile_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config,
                                      const std::string& runtime_folder);
std::optional<PcCheck> gpupref_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config);
std::optional<PcCheck> hags_card(const PcFacts& facts, const PcProbes& probes);
PcCheck gamefiles_card(const settings::Config& config);
PcCheck shaders_card(const settings::Config& config, const std::string& runtime_folder);
PcCheck remappers_card(const PcFacts& facts);
std::optional<PcCheck> overlays_card(const PcFacts& facts);
PcCheck memory_card(const PcFacts& facts, const PcProbes& probes, const settings::Config& config);

// "ok", "warn", "bad", "info"
std::string_view status_name(CheckStatus status);
// {id, title, status, detail, fix, admin, reboot} in that order.
common::json::Value pc_check_to_json(const PcCheck& check);
common::json::Value pc_checks_to_json(const std::vector<PcCheck>& checks);

// Numbers as the cards show them: to a whole number and to one decimal, an exact half going to the even
// neighbour (2.5 is "2", 19.25 is "19.2").
std::string whole_number_text(double value);
std::string one_decimal_text(double value);

}  // namespace pc_checks
