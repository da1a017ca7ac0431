#include "bindings/setting_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace bindings;

TEST(SettingValues, BooleanWords) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // clang-format off
    const Case cases[] = {
        {"1", true},      {"on", true},       {"Yes", true},  {" TRUE ", true},
        {"0", false},     {"no", false},      {"OFF", false}, {"false", false},
        {"y", std::nullopt}, {"", std::nullopt}, {"2", std::nullopt}, {"enabled", std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(parse_bool_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(SettingValues, OptionNormalisers) {
    using Normaliser = std::optional<std::string> (*)(std::string_view);
    struct Case {
        Normaliser normalise;
        const char* text;
        std::optional<std::string> value;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {normalize_prompts, "auto", "auto"},
        {normalize_prompts, "KB", "keys"},
        {normalize_prompts, "keyboard", "keys"},
        {normalize_prompts, "KeyCaps", "keys"},
        {normalize_prompts, " xbox ", "xbox"},
        {normalize_prompts, "ps", "playstation"},
        {normalize_prompts, "DualSense", "playstation"},
        {normalize_prompts, "", none},
        {normalize_prompts, "switch", none},
        {normalize_vehicle_auto_center, "PC", "auto"},
        {normalize_vehicle_auto_center, "delay", "auto"},
        {normalize_vehicle_auto_center, "never", "off"},
        {normalize_vehicle_auto_center, "0", "off"},
        {normalize_vehicle_auto_center, "Stock", "on"},
        {normalize_vehicle_auto_center, "yes", "on"},
        {normalize_vehicle_auto_center, "maybe", none},
        {normalize_sprint_mode, "click", "click"},
        {normalize_sprint_mode, "HoldLS", "hold"},
        {normalize_sprint_mode, "tapa", "tap"},
        {normalize_sprint_mode, "HOLDA", "holda"},
        {normalize_sprint_mode, "clickls", none},
        {normalize_sprint_mode, "  ", none},
    };
    for (const auto& c : cases) EXPECT_EQ(c.normalise(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
