/*
 * Turns what the platform layer reports about the machine into one HardwareInfo record and its
 * JSON form. read_hardware_info gathers the live answers and hands them to hardware_info_from,
 * which does the choosing on its arguments alone, so the same input gives the same result.
 */
#include "main/hardware_info.hpp"

#include <fmt/format.h>

namespace launcher {

std::string os_display_name(const platform::OsVersion& os) {
    if (!os.known) return os.family;
    // Windows 11 still reports version 10.0, so only the build tells it apart: 10.0.22631 is named
    // Windows 11, while 10.0.19045 keeps the plain family name.
    const bool windows_11 = os.family == "Windows" && os.build >= 22000;
    return fmt::format("{} \u00B7 {}.{}.{}", windows_11 ? std::string("Windows 11") : os.family, os.major, os.minor,
                       os.build);
}

HardwareInfo hardware_info_from(const std::vector<platform::GraphicsAdapter>& adapters, unsigned logical_cores,
                                const platform::OsVersion& os) {
    HardwareInfo info;
    for (const auto& adapter : adapters) {
        if (!adapter.description || adapter.description->software) continue;
        info.gpu = platform::adapter_name(*adapter.description);
        // Taken from the same adapter as the name, so both fields are set together or not at all.
        info.vram_bytes = adapter.description->dedicated_video_memory;
        break;
    }
    info.logical_cores = logical_cores == 0 ? 1 : logical_cores;
    info.os = os_display_name(os);
    return info;
}

HardwareInfo read_hardware_info() {
    return hardware_info_from(platform::list_graphics_adapters(), platform::logical_processor_count(),
                              platform::os_version());
}

common::json::Value hardware_info_to_json(const HardwareInfo& info) {
    common::json::Value out = common::json::Value::object();
    // An unknown value becomes null, so the key is present either way.
    out["gpu"] = info.gpu ? common::json::Value(*info.gpu) : common::json::Value(nullptr);
    out["vramBytes"] = info.vram_bytes ? common::json::Value(*info.vram_bytes) : common::json::Value(nullptr);
    out["logicalCores"] = info.logical_cores;
    out["os"] = info.os;
    return out;
}

}  // namespace launcher
