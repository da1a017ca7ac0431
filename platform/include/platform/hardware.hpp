#pragma once
// What the system reports about the PC's graphics adapters, memory, processors and operating system.
// Every query answers what it can; callers decide on fallbacks.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

struct AdapterDescription {
    // The adapter's name: a fixed UTF-16 block as some systems report it (trailing U+0000 padding
    // included), or UTF-8 text.
    std::variant<std::u16string, std::string> name;
    std::uint32_t vendor_id = 0;               // PCI vendor id (0x10DE NVIDIA, 0x1002 AMD, 0x8086 Intel)
    std::uint64_t dedicated_video_memory = 0;  // bytes; 0 when unknown or none
    bool software = false;                     // a software rasteriser or a plain framebuffer
};

struct GraphicsAdapter {
    // nullopt when the adapter's description could not be read.
    std::optional<AdapterDescription> description;
    // The user-mode driver version ("31.0.15.5222") when known.
    std::optional<std::string> driver_version;
};

// The adapter's name as text: UTF-16 decoded as a whole (unpaired surrogates become U+FFFD), UTF-8 decoded
// leniently, trailing U+0000 removed.
std::string adapter_name(const AdapterDescription& description);

// Adapters in the system's high-performance preference order (a discrete card before an integrated one).
std::vector<GraphicsAdapter> list_graphics_adapters();

// Total physical memory in bytes, nullopt when unknown.
std::optional<std::uint64_t> total_physical_memory();

// Logical processors; 0 when the system does not say.
unsigned logical_processor_count();

struct OsVersion {
    std::string family;  // "Windows" on Windows, the kernel's name elsewhere ("Linux")
    bool known = false;  // whether the numbers were read
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;  // the build number (elsewhere: the kernel's patch level)
};
OsVersion os_version();

}  // namespace platform
