/*
 * Reduces the system's raw answers to the single PcFacts that the cards are built from.
 * gather_pc_facts does the asking and passes the answers to facts_from, which makes no system
 * calls and so can be fed fixed input. An answer that is missing leaves its field at the default
 * instead of failing the whole gathering.
 */
#include "pc_checks/pc_facts.hpp"

#include <charconv>

#include "common/text.hpp"
#include "pc_checks/system_queries.hpp"

namespace pc_checks {

namespace {
constexpr double gib = 1073741824.0;
}

bool counts_as_gpu(const platform::GraphicsAdapter& adapter) {
    if (!adapter.description || adapter.description->software) return false;
    const auto& d = *adapter.description;
    return d.dedicated_video_memory != 0 || d.vendor_id == vendor_amd || d.vendor_id == vendor_nvidia ||
           d.vendor_id == vendor_intel;
}

std::optional<DriverVersion> nvidia_driver_version(std::string_view text) {
    std::uint32_t parts[4] = {};
    auto pieces = common::split(text, '.');
    if (pieces.size() != 4) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        auto piece = pieces[i];
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), parts[i]);
        // The end check rejects trailing characters, so "7216b" fails instead of being read as
        // 7216.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || parts[i] > 0xFFFF)
            return std::nullopt;
    }
    // For 32.0.15.7216, 15 mod 10 is 5, so v is 50000 + 7216 = 57216. The minor is a plain number:
    // 57205 gives 5, which needs padding to show as "05".
    const std::uint32_t v = (parts[2] % 10) * 10000 + parts[3];
    return DriverVersion{v / 100, v % 100};
}

PcFacts facts_from(const std::vector<platform::GraphicsAdapter>& adapters,
                   std::optional<std::uint64_t> total_memory_bytes, std::optional<std::vector<std::string>> running) {
    PcFacts facts;
    const platform::GraphicsAdapter* gpu = nullptr;
    for (const auto& adapter : adapters) {
        if (!counts_as_gpu(adapter)) continue;
        if (!gpu) gpu = &adapter;
        ++facts.adapter_count;
    }
    // counts_as_gpu has already required a description, so dereferencing it here needs no further
    // check.
    if (gpu) {
        facts.gpu_name = platform::adapter_name(*gpu->description);
        facts.vram_gb = static_cast<double>(gpu->description->dedicated_video_memory) / gib;
        facts.vendor_id = gpu->description->vendor_id;
        if (facts.vendor_id == vendor_nvidia && gpu->driver_version)
            facts.driver_version = nvidia_driver_version(*gpu->driver_version);
    }
    if (total_memory_bytes) facts.ram_gb = static_cast<double>(*total_memory_bytes) / gib;
    facts.running = std::move(running);
    return facts;
}

PcFacts gather_pc_facts() {
    return facts_from(platform::list_graphics_adapters(), platform::total_physical_memory(), running_image_names());
}

}  // namespace pc_checks
