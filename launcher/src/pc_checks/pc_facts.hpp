#pragma once
// What the PC checks know about the machine before they build a card: the GPUs that count, the memory
// and the running programs. Gathered once per check, never cached.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware.hpp"

namespace pc_checks {

inline constexpr std::uint32_t vendor_nvidia = 0x10DE;
inline constexpr std::uint32_t vendor_amd = 0x1002;
inline constexpr std::uint32_t vendor_intel = 0x8086;

// An NVIDIA driver as the player knows it ("572.16").
struct DriverVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    bool operator==(const DriverVersion&) const = default;
};

struct PcFacts {
    std::size_t adapter_count = 0;  // the GPUs that count; the first one is the GPU
    std::string gpu_name;           // "" when there is no GPU or it has no name
    double vram_gb = 0;             // dedicated video memory / 2^30
    std::uint32_t vendor_id = 0;    // 0 when there is no GPU
    std::optional<DriverVersion> driver_version;  // NVIDIA only
    double ram_gb = 0;                            // total physical memory / 2^30; 0 when unknown
    // Lower-case image names; none when the list could not be read.
    std::optional<std::vector<std::string>> running;
};

// Whether an adapter counts as a GPU: its description was read, it is no software adapter, and it has
// dedicated video memory or comes from AMD, NVIDIA or Intel.
bool counts_as_gpu(const platform::GraphicsAdapter& adapter);

// The user-mode driver version "a.b.c.d" in the form NVIDIA shows: with v = (c mod 10) * 10000 + d,
// major v / 100 and minor v % 100 (32.0.15.7216 is 572.16). None unless there are four parts of 16 bits.
std::optional<DriverVersion> nvidia_driver_version(std::string_view user_mode_version);

PcFacts facts_from(const std::vector<platform::GraphicsAdapter>& adapters,
                   std::optional<std::uint64_t> total_memory_bytes, std::optional<std::vector<std::string>> running);

// Asks the system and tasklist.exe.
PcFacts gather_pc_facts();

}  // namespace pc_checks
