/*
 * Tests the launcher's option table and the JSON list that is built from it for the page. The
 * first test holds the whole table to its rules and pinned totals, the next ones look up single
 * rows by key and check their choices, and the last compares the JSON definitions with the rows
 * they come from. Many expectations name a position, so inserting, removing or reordering rows or
 * choices means updating the numbers here.
 */
#include "settings/option_table.hpp"

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using settings::find_option;
using settings::option_table;

TEST(OptionTable, RowsAreWellFormed) {
    auto rows = option_table();
    ASSERT_EQ(rows.size(), 115u);
    std::set<std::string_view> keys;
    int env_rows = 0, game_rows = 0;
    int apply_count[3] = {0, 0, 0};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(std::string(row.key));
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key";
        EXPECT_FALSE(row.label.empty());
        EXPECT_FALSE(row.description.empty());
        ASSERT_FALSE(row.choices.empty());
        EXPECT_EQ(row.advanced, i >= 34);
        // The value indexes apply_count below, so the fatal check has to come before the
        // increment; a fourth class would otherwise write past the array.
        const auto apply_class = std::to_underlying(row.apply_class);
        ASSERT_LE(apply_class, 2);
        ++apply_count[apply_class];
        // A reason is required for at_start rows and forbidden for the rest.
        EXPECT_EQ(row.apply_reason.empty(), row.apply_class != settings::ApplyClass::at_start);
        if (!row.env.empty()) {
            ++env_rows;
            EXPECT_TRUE(row.env.starts_with("KELN_"));
        }
        if (row.kind == settings::OptionKind::game_field) ++game_rows;
        std::set<std::string_view> names;
        for (std::size_t a = 0; a < row.choices.size(); ++a) {
            EXPECT_TRUE(names.insert(row.choices[a].name).second) << row.choices[a].name;
            // Two choices of one row must lie at least 0.0001 apart, so equal numbers under
            // different names are refused too.
            for (std::size_t b = a + 1; b < row.choices.size(); ++b)
                EXPECT_GE(std::fabs(row.choices[a].value - row.choices[b].value), 0.0001)
                    << row.choices[a].name << " and " << row.choices[b].name;
        }
    }
    EXPECT_EQ(env_rows, 23);
    EXPECT_EQ(game_rows, 89);
    // The three classes add up to the whole table: 89 + 18 + 8 = 115.
    EXPECT_EQ(apply_count[0], 89);
    EXPECT_EQ(apply_count[1], 18);
    EXPECT_EQ(apply_count[2], 8);
}

// Other letter case, surrounding blanks or a shortened key make the lookup fail, and a miss is a
// null pointer.
TEST(OptionTable, LookupIsExact) {
    struct Case {
        const char* key;
        bool found;
    };
    // clang-format off
    const Case cases[] = {
        {"upscaler", true},  {"frame_warp", true},  {"manual_mip_bias", true}, {"Upscaler", false},
        {" upscaler", false}, {"upscaler ", false}, {"", false},               {"upscale", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto* row = find_option(c.key);
        EXPECT_EQ(row != nullptr, c.found) << '"' << c.key << '"';
        if (row) {
            EXPECT_EQ(row->key, c.key);
        }
    }
}

TEST(OptionTable, ResolutionSizesCarryWidthAndHeight) {
    const auto* row = find_option("resolution");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->choices.size(), 11u);
    EXPECT_EQ(row->choices.front().name, "3840x2400");
    // Width times 65536 plus height: 3840 * 65536 + 2400 = 251660640, and for 1920x1080 below
    // 125829120 + 1080 = 125830200.
    EXPECT_EQ(row->choices.front().value, 251660640.0);
    EXPECT_EQ(row->choices[6].name, "1920x1080");
    EXPECT_EQ(row->choices[6].value, 125830200.0);
    EXPECT_EQ(row->choices.back().name, "1280x720");
    EXPECT_EQ(row->env, "KELN_RESOLUTION");
    EXPECT_EQ(row->kind, settings::OptionKind::resolution);
}

TEST(OptionTable, ChoiceOrderAndNumbers) {
    const auto* display = find_option("display_mode");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->choices[0].name, "borderless");
    EXPECT_EQ(display->choices[1].name, "windowed");

    const auto* generator = find_option("frame_generator");
    ASSERT_NE(generator, nullptr);
    for (const auto& c : generator->choices) EXPECT_NE(c.name, "off");

    const auto* mode = find_option("upscaler_mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->choices[2].name, "quality");
    EXPECT_EQ(mode->choices[2].value, 2.0 / 3.0);
    EXPECT_EQ(mode->choices[5].value, 1.0 / 3.0);

    const auto* fov = find_option("first_person_fov");
    ASSERT_NE(fov, nullptr);
    // Both ends count: 120 - 70 + 1 = 51, which fits one choice per whole number.
    ASSERT_EQ(fov->choices.size(), 51u);
    EXPECT_EQ(fov->choices.front().name, "70");
    EXPECT_EQ(fov->choices.back().name, "120");

    const auto* gamma = find_option("gamma");
    ASSERT_NE(gamma, nullptr);
    ASSERT_EQ(gamma->choices.size(), 31u);
    EXPECT_EQ(gamma->choices[15].name, "15");
}

TEST(OptionTable, DefinitionsForThePage) {
    auto defs = settings::list_option_definitions();
    ASSERT_TRUE(defs.is_array());
    // One fewer than the table's 115 rows: frame_warp can be looked up by key but is left out of
    // this list.
    ASSERT_EQ(defs.size(), 114u);

    const auto& first = defs[0];
    EXPECT_EQ(first.dump(),
              R"({"key":"resolution","label":"Resolution","description":"Output size the title renders at: )"
              R"(its window, its back buffers and the targets sized from the output (the render size is a part )"
              R"(of it).","choices":["3840x2400","3840x2160","3440x1440","2560x1600","2560x1440","1920x1200",)"
              R"("1920x1080","1680x1050","1664x936","1280x800","1280x720"],"defaultDetail":null,)"
              R"("advanced":false,"launchOnly":true})");

    // Zero doubles as not found. If the keys were absent, 0 would be compared with 0 + 1 below and
    // the test would fail.
    std::size_t reflex = 0, generator = 0, texture = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const auto& d = defs[i];
        const auto key = d["key"].get<std::string>();
        EXPECT_NE(key, "frame_warp");
        if (key == "reflex") reflex = i;
        if (key == "frame_generator") generator = i;
        if (key == "texture_detail") texture = i;
        EXPECT_EQ(d["launchOnly"].get<bool>(), key == "resolution");
        const auto* row = find_option(key);
        ASSERT_NE(row, nullptr);
        if (row->kind == settings::OptionKind::game_field) {
            EXPECT_TRUE(d["defaultDetail"].is_null()) << key;
        }
        EXPECT_EQ(d["choices"].size(), row->choices.size());
    }
    EXPECT_EQ(reflex, generator + 1);
    EXPECT_EQ(texture, reflex + 1);

    struct Detail {
        const char* key;
        const char* detail;
    };
    const Detail details[] = {
        {"upscaler", "DLSS where the card has it, else FSR"},
        {"frame_generator", "DLSS where the card has it, else FSR"},
        {"first_person_fov", "game"},
        {"upscaler_mode", "performance"},
        {"draw_scale", "150%"},
        {"heat_haze", "on"},
    };
    for (const auto& d : details) {
        // Without this flag a key that is absent from the list would skip the comparison and pass
        // unnoticed.
        bool seen = false;
        for (const auto& def : defs) {
            if (def["key"] != d.key) continue;
            seen = true;
            EXPECT_EQ(def["defaultDetail"], d.detail) << d.key;
            // The key order of the definitions is kept; sorted by name, advanced would come first.
            EXPECT_EQ(std::string(def.begin().key()), "key");
        }
        EXPECT_TRUE(seen) << d.key;
    }
    // The first advanced row is at index 34 in the table, but frame_warp is left out ahead of it,
    // so here it moves to 33.
    EXPECT_EQ(defs[33]["key"], "desired_fps");
    EXPECT_TRUE(defs[33]["advanced"].get<bool>());
    EXPECT_FALSE(defs[32]["advanced"].get<bool>());
}

}  // namespace
