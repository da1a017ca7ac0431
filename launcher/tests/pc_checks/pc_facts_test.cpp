/*
 * Checks how raw adapter descriptions, memory size and process names are turned into the facts the
 * cards judge. Driver version texts are tried on their own first, then whole adapter lists go
 * through facts_from, which filters out adapters that are no real GPU and describes one of the
 * rest. No system call is made: the adapters are built by hand, padded as Windows delivers them.
 */
#include "pc_checks/pc_facts.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pc_checks;
using platform::AdapterDescription;
using platform::GraphicsAdapter;

GraphicsAdapter adapter(std::u16string name, std::uint32_t vendor, std::uint64_t vram, bool software = false,
                        std::optional<std::string> driver = std::nullopt) {
    // Windows gives the description as a fixed buffer of 128 characters. The null padding imitates
    // that, so the expected names below hold only if the text is cut at the first null.
    name.resize(128, u'\0');
    return GraphicsAdapter{AdapterDescription{std::move(name), vendor, vram, software}, std::move(driver)};
}

TEST(DriverVersion, NvidiaNumbering) {
    struct Case {
        const char* text;
        std::optional<DriverVersion> version;
    };
    // The last digit of the third part goes in front of the fourth, and the last two digits become
    // the minor: 15 and 7216 give 57216, so 572.16. It is arithmetic, not text: 5 and 65535 give
    // 50000 + 65535 = 115535, so 1155.35. A part above 65535 or a count other than four parts
    // gives no version.
    const Case cases[] = {
        {"32.0.15.7216", DriverVersion{572, 16}},
        {"32.0.15.6636", DriverVersion{566, 36}},
        {"32.0.15.7205", DriverVersion{572, 5}},
        {"31.0.15.5222", DriverVersion{552, 22}},
        {"31.0.101.4502", DriverVersion{145, 2}},
        {"32.0.15.65535", DriverVersion{1155, 35}},
        {"32.0.15.65536", std::nullopt},
        {"535.104.05", std::nullopt},
        {"32.0.15.", std::nullopt},
        {"32.0.15.7216.1", std::nullopt},
        {"32.0.x.7216", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nvidia_driver_version(c.text), c.version) << c.text;
}

TEST(PcFacts, TheGpusThatCount) {
    const std::vector<GraphicsAdapter> adapters = {
        GraphicsAdapter{},  // its description could not be read
        adapter(u"Microsoft Basic Render Driver", 0x1414, 0, true),
        adapter(u"Unknown Vendor Display", 0x1234, 0),  // no memory, no known vendor
        adapter(u"NVIDIA GeForce RTX 4060", vendor_nvidia, 8ull << 30, false, "32.0.15.7216"),
        adapter(u"Intel(R) UHD Graphics 770", vendor_intel, 0),
        adapter(u"Vendor With Memory", 0x5143, 1ull << 30),
    };
    auto facts = facts_from(adapters, 16ull << 30, std::vector<std::string>{"explorer.exe"});
    // Three of the six count. A known vendor is enough without memory, and memory is enough
    // without a known vendor; an adapter with neither, a software one and an unreadable one are
    // skipped.
    EXPECT_EQ(facts.adapter_count, 3u);
    EXPECT_EQ(facts.gpu_name, "NVIDIA GeForce RTX 4060");
    EXPECT_EQ(facts.vram_gb, 8.0);
    EXPECT_EQ(facts.vendor_id, vendor_nvidia);
    EXPECT_EQ(facts.driver_version, (DriverVersion{572, 16}));
    EXPECT_EQ(facts.ram_gb, 16.0);
    EXPECT_EQ(facts.running, std::vector<std::string>{"explorer.exe"});
}

TEST(PcFacts, DriverVersionOnlyForNvidiaAndNothingWithoutAGpu) {
    auto amd = facts_from({adapter(u"AMD Radeon RX 7600", vendor_amd, 8ull << 30, false, "32.0.15.7216")}, std::nullopt,
                          std::nullopt);
    EXPECT_EQ(amd.vendor_id, vendor_amd);
    // The text would parse as 572.16, but that numbering belongs to another vendor's drivers, so
    // it must not be applied here.
    EXPECT_FALSE(amd.driver_version);
    // An unknown RAM size becomes 0, which the cards read as "no reading".
    EXPECT_EQ(amd.ram_gb, 0.0);
    EXPECT_FALSE(amd.running);

    // A list with only a software adapter has to give the same GPU facts as an empty one.
    auto none = facts_from({adapter(u"Microsoft Basic Render Driver", 0x1414, 0, true)}, 8ull << 30, {});
    EXPECT_EQ(none.adapter_count, 0u);
    EXPECT_EQ(none.gpu_name, "");
    EXPECT_EQ(none.vram_gb, 0.0);
    EXPECT_EQ(none.vendor_id, 0u);
    EXPECT_FALSE(none.driver_version);
}

}  // namespace
