#pragma once
// Which graphics adapter the game will most likely run on, its dedicated video memory, the number of
// logical processors and the operating system's name and version. Never fails: every question that cannot
// be answered gets a fixed fallback. Nothing is cached; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "platform/hardware.hpp"

namespace launcher {

struct HardwareInfo {
    std::optional<std::string> gpu;           // the chosen adapter's description; none when no adapter qualifies
    std::optional<std::uint64_t> vram_bytes;  // its dedicated video memory; none exactly when gpu is none
    unsigned logical_cores = 1;               // at least 1
    std::string os;                           // "Windows 11 · 10.0.22631", or the family name alone
};

// Asks the system.
HardwareInfo read_hardware_info();

// The answer for what the system reported: the first adapter, in the given preference order, whose
// description was read and that is no software adapter; a zero processor count counts as 1.
HardwareInfo hardware_info_from(const std::vector<platform::GraphicsAdapter>& adapters, unsigned logical_cores,
                                const platform::OsVersion& os);

// "{name} · {major}.{minor}.{build}" ("Windows 11" from build 22000 on), or the family name alone when the
// version is unknown.
std::string os_display_name(const platform::OsVersion& os);

// {gpu, vramBytes, logicalCores, os}
common::json::Value hardware_info_to_json(const HardwareInfo& info);

}  // namespace launcher
