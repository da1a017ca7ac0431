// The dialog options the page sends, and the filter globs that match extensions in any case.

#include <gtest/gtest.h>

#include "desktop/dialog_options.hpp"

namespace {

using launcher::JsonValue;

TEST(FileDialog, ReadsThePagesOptions) {
    auto o = desktop::read_dialog_options(JsonValue::parse(R"({"directory":false,"multiple":true,
        "title":"Pick mods","defaultPath":"/games","filters":[{"name":"Mods","extensions":["dll","asi"]}]})"));
    ASSERT_TRUE(o) << o.error().text();
    EXPECT_FALSE(o->directory);
    EXPECT_TRUE(o->multiple);
    EXPECT_EQ(o->title, "Pick mods");
    EXPECT_EQ(o->default_path, "/games");
    ASSERT_EQ(o->filters.size(), 1u);
    EXPECT_EQ(o->filters[0].extensions, (std::vector<std::string>{"dll", "asi"}));

    auto empty = desktop::read_dialog_options(JsonValue::object());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->directory);
    EXPECT_TRUE(empty->filters.empty());
}

TEST(FileDialog, RefusesOptionsOfTheWrongShape) {
    for (const char* text : {R"({"directory":"yes"})", R"({"title":3})", R"({"filters":{}})",
                             R"({"filters":[{"name":"x"}]})", R"({"filters":[{"extensions":[1]}]})", "[]"}) {
        SCOPED_TRACE(text);
        auto o = desktop::read_dialog_options(JsonValue::parse(text));
        ASSERT_FALSE(o);
        EXPECT_TRUE(o.error().text().starts_with("invalid args `")) << o.error().text();
    }
}

TEST(FileDialog, ExtensionGlobsIgnoreCase) {
    struct Case {
        const char* ext;
        const char* glob;
    };
    for (const auto& c : {Case{"dll", "*.[dD][lL][lL]"}, Case{"7z", "*.7[zZ]"}, Case{"*", "*"}, Case{"", "*"},
                          Case{"a[b", "*.[aA][[][bB]"}}) {
        EXPECT_EQ(desktop::extension_glob(c.ext), c.glob) << c.ext;
    }
}

}  // namespace
