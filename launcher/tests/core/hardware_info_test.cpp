#include "main/hardware_info.hpp"

#include <gtest/gtest.h>

namespace {

using platform::AdapterDescription;
using platform::GraphicsAdapter;

GraphicsAdapter adapter(std::u16string name, std::uint64_t vram, bool software = false) {
    GraphicsAdapter a;
    a.description = AdapterDescription{std::move(name), 0x10DE, vram, software};
    return a;
}
GraphicsAdapter unreadable() { return GraphicsAdapter{}; }

// The 128-unit description block as the system fills it: the name, then U+0000 padding.
std::u16string block(std::u16string name) {
    name.resize(128, u'\0');
    return name;
}

const platform::OsVersion windows{"Windows", true, 10, 0, 22631};

TEST(HardwareInfo, AdapterSelection) {
    struct Case {
        const char* name;
        std::vector<GraphicsAdapter> adapters;
        std::optional<std::string> gpu;
        std::optional<std::uint64_t> vram;
    };
    // clang-format off
    const Case cases[] = {
        {"no adapters", {}, std::nullopt, std::nullopt},
        {"only the software rasteriser", {adapter(block(u"Microsoft Basic Render Driver"), 0, true)}, std::nullopt,
         std::nullopt},
        {"the preference order decides",
         {adapter(block(u"NVIDIA GeForce RTX 4070"), 12ull << 30), adapter(block(u"Intel(R) UHD Graphics"), 128ull << 20)},
         "NVIDIA GeForce RTX 4070", 12ull << 30},
        {"integrated listed first is taken when preferred",
         {adapter(block(u"Intel(R) UHD Graphics"), 128ull << 20), adapter(block(u"NVIDIA GeForce RTX 4070"), 12ull << 30)},
         "Intel(R) UHD Graphics", 128ull << 20},
        {"unreadable and software adapters are passed over",
         {unreadable(), adapter(block(u"Microsoft Basic Render Driver"), 0, true),
          adapter(block(u"AMD Radeon RX 7800 XT"), 16ull << 30)},
         "AMD Radeon RX 7800 XT", 16ull << 30},
        {"no dedicated memory is zero, not none", {adapter(block(u"Integrated"), 0)}, "Integrated", 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto info = launcher::hardware_info_from(c.adapters, 8, windows);
        EXPECT_EQ(info.gpu, c.gpu) << c.name;
        EXPECT_EQ(info.vram_bytes, c.vram) << c.name;
    }
}

TEST(HardwareInfo, AdapterNames) {
    struct Case {
        std::variant<std::u16string, std::string> name;
        std::string text;
    };
    const Case cases[] = {
        {block(u"NVIDIA GeForce RTX 4090"), "NVIDIA GeForce RTX 4090"},
        {std::u16string(u"Radeon\u2122 Graphics"), "Radeon\u2122 Graphics"},
        {std::u16string(u"A\0B\0\0", 5), std::string("A\0B", 3)},
        {std::u16string{u'X', char16_t(0xD800), u'Y'}, "X\uFFFDY"},
        {block(std::u16string{u'Z', char16_t(0xDC00)}), "Z\uFFFD"},
        {std::string("NVIDIA Corporation AD102"), "NVIDIA Corporation AD102"},
        {std::string("bad \xFF byte\0\0", 12), "bad \uFFFD byte"},
        {std::u16string(128, u'\0'), ""},
    };
    for (const auto& c : cases) {
        AdapterDescription d;
        d.name = c.name;
        EXPECT_EQ(platform::adapter_name(d), c.text);
    }
}

TEST(HardwareInfo, OsNames) {
    struct Case {
        platform::OsVersion os;
        const char* text;
    };
    const Case cases[] = {
        {{"Windows", true, 10, 0, 22000}, "Windows 11 \u00B7 10.0.22000"},
        {{"Windows", true, 10, 0, 26100}, "Windows 11 \u00B7 10.0.26100"},
        {{"Windows", true, 10, 0, 21999}, "Windows \u00B7 10.0.21999"},
        {{"Windows", true, 10, 0, 19045}, "Windows \u00B7 10.0.19045"},
        {{"Windows", false, 0, 0, 0}, "Windows"},
        {{"Linux", true, 6, 1, 0}, "Linux \u00B7 6.1.0"},
        {{"Linux", true, 6, 1, 22000}, "Linux \u00B7 6.1.22000"},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher::os_display_name(c.os), c.text);
}

TEST(HardwareInfo, ProcessorsAndJson) {
    auto none = launcher::hardware_info_from({}, 0, {"Windows", false});
    EXPECT_EQ(none.logical_cores, 1u);
    EXPECT_EQ(launcher::hardware_info_to_json(none).dump(),
              R"({"gpu":null,"vramBytes":null,"logicalCores":1,"os":"Windows"})");

    auto card = launcher::hardware_info_from({adapter(block(u"NVIDIA GeForce RTX 4070"), 12884901888ull)}, 16, windows);
    EXPECT_EQ(launcher::hardware_info_to_json(card).dump(),
              "{\"gpu\":\"NVIDIA GeForce RTX 4070\",\"vramBytes\":12884901888,\"logicalCores\":16,"
              "\"os\":\"Windows 11 \u00B7 10.0.22631\"}");
}

TEST(HardwareInfo, ThisMachineAnswers) {
    auto info = launcher::read_hardware_info();
    EXPECT_GE(info.logical_cores, 1u);
    EXPECT_FALSE(info.os.empty());
    EXPECT_EQ(info.gpu.has_value(), info.vram_bytes.has_value());
}

}  // namespace
