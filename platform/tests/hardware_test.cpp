/*
 * Builds a small DRM folder tree, module folder and PCI id list in a temporary folder, runs the
 * adapter reader over them and checks names, ids, memory, driver versions and order. A second
 * group asks the running machine itself, so it can only check ranges and formats, not exact
 * values. The platform switch decides which group is built: the folder tests need the posix
 * reader, the description block test needs Windows.
 */
#include "platform/hardware.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#ifndef _WIN32
#include "../posix/drm_adapters.hpp"
#endif
#include "common/text.hpp"
#include "testing/temp_dir.hpp"

namespace {

#ifndef _WIN32

// The name is a variant; asking for the wrong alternative throws, so this suits adapters named by
// UTF-8 text and not those holding a UTF-16 block.
std::string name_of(const platform::GraphicsAdapter& a) { return std::get<std::string>(a.description->name); }

TEST(Hardware, AdaptersFromTheDrmFolder) {
    testing_support::TempDir dir;
    // card0: an integrated Intel adapter; card1: an AMD card with memory; card2: a firmware framebuffer;
    // card1-DP-1 and renderD128 are no adapters.
    dir.write("drm/card0/device/vendor", "0x8086\n");
    dir.write("drm/card0/device/device", "0x9a49\n");
    dir.write("drm/card1/device/vendor", "0x1002\n");
    dir.write("drm/card1/device/device", "0x747e\n");
    dir.write("drm/card1/device/mem_info_vram_total", "17163091968\n");
    dir.mkdir("drm/card2/device");
    dir.mkdir("drm/card1-DP-1");
    dir.mkdir("drm/renderD128");
    dir.mkdir("drivers/amdgpu");
    dir.mkdir("drivers/simpledrm");
    std::filesystem::create_directory_symlink(dir.at("drivers/amdgpu"), dir.at("drm/card1/device/driver"));
    // card2 has no vendor or device file, so this link's target is the one source for its name and
    // for counting it as software.
    std::filesystem::create_directory_symlink(dir.at("drivers/simpledrm"), dir.at("drm/card2/device/driver"));
    // Found by way of card1's driver link: the target's last part, amdgpu, names the module folder
    // whose version is read.
    dir.write("module/amdgpu/version", "6.8.1\n");
    dir.write("pci.ids",
              "# comment\n"
              "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
              "\t7470  Other\n"
              "\t747e  Navi 32 [Radeon RX 7800 XT]\n"
              "\t\t1002 0e3b  Subsystem\n"
              "10de  NVIDIA Corporation\n");

    // The first id list does not exist and must be passed over in favour of the second.
    auto adapters =
        platform::posix::read_drm_adapters(dir.at("drm"), {dir.at("missing.ids"), dir.at("pci.ids")}, dir.at("module"));
    ASSERT_EQ(adapters.size(), 3u);
    // The result is not in folder order: card1 with its own memory comes first, then card0, and
    // the firmware framebuffer last.
    EXPECT_EQ(name_of(adapters[0]), "Advanced Micro Devices, Inc. [AMD/ATI] Navi 32 [Radeon RX 7800 XT]");
    EXPECT_EQ(adapters[0].description->vendor_id, 0x1002u);
    EXPECT_EQ(adapters[0].description->dedicated_video_memory, 17163091968ull);
    EXPECT_FALSE(adapters[0].description->software);
    EXPECT_EQ(adapters[0].driver_version, "6.8.1");

    // The id list has no 8086 entry, so the name falls back to the vendor and the bare ids.
    EXPECT_EQ(name_of(adapters[1]), "Intel graphics adapter 8086:9a49");
    EXPECT_EQ(adapters[1].description->dedicated_video_memory, 0u);
    EXPECT_FALSE(adapters[1].driver_version);

    EXPECT_EQ(name_of(adapters[2]), "simpledrm display");
    EXPECT_TRUE(adapters[2].description->software);
}

TEST(Hardware, NoDrmFolderNoAdapters) {
    testing_support::TempDir dir;
    EXPECT_TRUE(platform::posix::read_drm_adapters(dir.at("none"), {}, dir.at("none")).empty());
}

#endif

TEST(Hardware, ThisMachine) {
    EXPECT_GT(platform::logical_processor_count(), 0u);
    auto memory = platform::total_physical_memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 0u);
    auto os = platform::os_version();
#ifdef _WIN32
    EXPECT_EQ(os.family, "Windows");
    EXPECT_TRUE(os.known);
    EXPECT_GE(os.major, 6u);  // the kernel's own numbers, not those a manifest-less program is told
    EXPECT_GT(os.build, 0u);
#else
    EXPECT_EQ(os.family, "Linux");
    EXPECT_TRUE(os.known);
#endif
}

#ifdef _WIN32
TEST(Hardware, AdaptersCarryTheSystemsDescriptionBlockAndFourPartDriverVersions) {
    // Whatever this machine has (a machine without a display may have none).
    for (const auto& adapter : platform::list_graphics_adapters()) {
        if (adapter.description) {
            const auto* block = std::get_if<std::u16string>(&adapter.description->name);
            ASSERT_NE(block, nullptr);
            // The block keeps its full fixed length, padding included, so adapter_name has to cut
            // the text at the first NUL.
            EXPECT_EQ(block->size(), 128u);
            EXPECT_EQ(platform::adapter_name(*adapter.description).find('\0'), std::string::npos);
        }
        if (adapter.driver_version) EXPECT_EQ(common::split(*adapter.driver_version, '.').size(), 4u);
    }
}
#endif

}  // namespace
