/*
 * Exercises the reading, normalising, editing and JSON output of settings.ini. Parsing and
 * normalising are checked on plain strings, while loading and saving run on a fresh temporary
 * folder whose data subfolder is handed to the functions. A save is judged twice, by the bytes it
 * leaves in the file and by the values it returns. Tests that expect no write first place a hard
 * link beside the file and at the end ask through that link whether the file is still the same
 * one.
 */
#include "settings/settings_file.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using settings::SettingsChanges;
using settings::SettingsValues;

// Relative to the temporary folder. Load and save receive only the data part, so the rest of this
// path must match what they append themselves.
constexpr const char* ini = "data/7952987A/settings.ini";

// A hard link beside the file tells whether the file was replaced: the atomic writer puts a new file in
// its place, after which a byte appended through the link no longer shows in the file. (Appending changes
// the file: read it before asking.)
void add_witness(const testing_support::TempDir& dir) {
    // The file has to exist by now, since a hard link needs a target. A failed ASSERT leaves only
    // this helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE(platform::hard_link(dir.at(ini), dir.at("data/7952987A/witness")));
}
// Also catches a rewrite with identical bytes, which comparing the text would miss: if the file
// reads "a" and was replaced, the appended "+" lands in the old file and this one still reads "a"
// instead of "a+".
bool untouched(const testing_support::TempDir& dir) {
    const auto before = dir.read(ini);
    auto witness = platform::File::open_append(dir.at("data/7952987A/witness"));
    // A witness that can't be opened or written counts as touched, so a broken check fails the
    // test instead of passing it.
    if (!witness || !witness->write_all("+") || !witness->close()) return false;
    return dir.read(ini) == before + "+";
}

// Keys must match exactly, while values match without regard to case and come out in their
// canonical spelling. A line that can't be used is skipped without an error, and the last usable
// line of a key wins: "on" then "bogus" leaves "on", but "on" then "default" leaves no entry,
// because default is expressed by absence. Section headers don't limit where a key may stand, so
// hdr is read under [untested] too.
TEST(SettingsFile, ReadingIsLenient) {
    struct Case {
        const char* text;
        SettingsValues expected;
    };
    // Numbers are compared by value with a small tolerance, not as text: 0.30001 gives "0.3" and
    // 1e1 gives "10", but 90.5 is too far from a choice and is dropped.
    const Case cases[] = {
        {"upscaler = DLSS\n", {{"upscaler", "dlss"}}},
        {"upscaler_sharpening = 0.30001\n", {{"upscaler_sharpening", "0.3"}}},
        {"upscaler_mode = 0.6667\n", {{"upscaler_mode", "quality"}}},
        {"first_person_fov = 90.5\n", {}},
        {"first_person_fov = +90\n", {{"first_person_fov", "90"}}},
        {"gamma = 1e1\n", {{"gamma", "10"}}},
        {"draw_scale = 1.5\n", {{"draw_scale", "150%"}}},
        {"Upscaler = dlss\n", {}},
        {"reflex = on\nreflex = bogus\n", {{"reflex", "on"}}},
        {"reflex = on\nreflex = default\n", {}},
        {"reflex = on\r\nreflex = DEFAULT\r\nreflex = boost", {{"reflex", "boost"}}},
        {"resolution = 1920x1080\nframe_warp = on\n", {}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFhdr = on\n", {{"hdr", "on"}}},
        {"[untested]\nhdr = on # yes\n", {{"hdr", "on"}}},
        {"hdr=on;x\n", {{"hdr", "on"}}},
        {"# hdr = on\n; hdr = on\n[hdr = on]\nhdr\n = on\n", {}},
        {"\t lod_scale\t=\t2 \n", {{"lod_scale", "2"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::parse_settings_ini(c.text), c.expected) << c.text;
}

// An option with named choices also accepts the number behind a name, so 0.5 gives "performance"
// and "1." gives "native". The cut-off of the tolerance lies between 0.3334, which still matches,
// and 0.33344, which doesn't. "nan" must match nothing, although number parsers commonly accept
// it.
TEST(SettingsFile, ValueNormalisation) {
    const auto* mode = settings::find_option("upscaler_mode");
    // Stops the test here, because the loop below reads the choices through this pointer.
    ASSERT_NE(mode, nullptr);
    struct Case {
        const char* value;
        std::optional<std::string_view> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"Default", "default"}, {"QUALITY", "quality"}, {"Ultra Performance", "ultra performance"},
        {"0.3334", "ultra performance"}, {"0.33344", std::nullopt}, {"0.5", "performance"},
        {"half", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt}, {"1.", "native"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(settings::normalize_option_value(mode->choices, c.value), c.expected) << c.value;
}

// One save: the file before, the changes asked for, the exact bytes expected afterwards and the
// values the save must return.
struct EditCase {
    const char* name;
    std::optional<std::string> old_text;  // nullopt: no file
    SettingsChanges changes;
    std::string new_text;
    // Covers the whole file after the edit, not just the changes: untouched lines with a known
    // value are listed, defaulted options are not.
    SettingsValues values;
};

// A save edits the text in place, so comments, indentation, unknown keys and unknown values
// survive. Setting default removes the line but keeps a trailing comment, and a comment glued to a
// value gets a space: "upscaler=fsr;mine" becomes "upscaler=dlss ;mine". Even an empty set of
// changes tidies the file: resolution lines and lines overridden by a later default go, and line
// ends are made uniform.
TEST(SettingsFile, EditsLineByLine) {
    // Being a std::string, it can be joined with the literals by +, and its last \x escape can't
    // run on into a hex digit that follows.
    const std::string bom = "\xEF\xBB\xBF";
    // clang-format off
    const EditCase cases[] = {
        {"missing file gets CR LF", std::nullopt, {{"upscaler", "dlss"}}, "[picture]\r\nupscaler = dlss\r\n",
         {{"upscaler", "dlss"}}},
        {"both sections into a new file", std::nullopt, {{"hdr", "on"}, {"lod_scale", "2"}},
         "[picture]\r\nhdr = on\r\n\r\n[untested]\r\nlod_scale = 2\r\n", {{"hdr", "on"}, {"lod_scale", "2"}}},
        {"LF file gets a new section", "gamma = 20\n", {{"lod_scale", "2"}},
         "gamma = 20\n\n[untested]\nlod_scale = 2\n", {{"gamma", "20"}, {"lod_scale", "2"}}},
        {"comment right after the value", "upscaler=fsr;mine\n", {{"upscaler", "dlss"}}, "upscaler=dlss ;mine\n",
         {{"upscaler", "dlss"}}},
        {"spaces before the comment stay", "upscaler =  fsr   # mine\n", {{"upscaler", "xess"}},
         "upscaler =  xess   # mine\n", {{"upscaler", "xess"}}},
        {"spaces after a value without comment go", "  upscaler = fsr   \n", {{"upscaler", "dlss"}},
         "  upscaler = dlss\n", {{"upscaler", "dlss"}}},
        {"default keeps indentation and comment", "  upscaler = fsr   # mine\n", {{"upscaler", "default"}},
         "  # mine\n", {}},
        {"default drops a plain line", "upscaler = fsr\n", {{"upscaler", "default"}}, "", {}},
        {"earlier lines of a key go", "upscaler = fsr\nupscaler = xess\n", {{"upscaler", "dlss"}},
         "upscaler = dlss\n", {{"upscaler", "dlss"}}},
        {"insert after the section's last key line",
         "[Picture]\nupscaler = fsr\nreflex = on\n\n# note\n[untested]\nlod_scale = 2\n", {{"hdr", "on"}},
         "[Picture]\nupscaler = fsr\nreflex = on\nhdr = on\n\n# note\n[untested]\nlod_scale = 2\n",
         {{"hdr", "on"}, {"lod_scale", "2"}, {"reflex", "on"}, {"upscaler", "fsr"}}},
        {"insert right after a header without key lines", "[untested]\n# c\n", {{"lod_scale", "2"}},
         "[untested]\nlod_scale = 2\n# c\n", {{"lod_scale", "2"}}},
        {"resolution lines go, frame warp stays", "resolution = 1920x1080 ; mine\nframe_warp = on\n", {},
         "; mine\nframe_warp = on\n", {}},
        {"defaulted options lose their lines", "reflex = on # a\nreflex = default\nhdr = on\n", {},
         "# a\nhdr = on\n", {{"hdr", "on"}}},
        {"unknown values and keys stay", "reflex = bogus\nUpscaler = dlss\nzzz\n", {},
         "reflex = bogus\nUpscaler = dlss\nzzz\n", {}},
        {"line ends become CR LF", "a = 1\r\nb = 2\nc = 3", {}, "a = 1\r\nb = 2\r\nc = 3\r\n", {}},
        {"a final line end is added", "gamma = 20", {}, "gamma = 20\n", {{"gamma", "20"}}},
        {"a lone CR ending the last line joins its line end", "gamma = 20\nhdr = on\r", {},
         "gamma = 20\nhdr = on\n", {{"gamma", "20"}, {"hdr", "on"}}},
        {"several CRs ending the last line join its line end", "gamma = 20\nhdr = on\r\r", {{"reflex", "boost"}},
         "gamma = 20\nhdr = on\n\n[picture]\nreflex = boost\n", {{"gamma", "20"}, {"hdr", "on"}, {"reflex", "boost"}}},
        {"one byte-order mark is kept", bom + bom + "upscaler = fsr\r\n", {{"hdr", "on"}},
         bom + bom + "upscaler = fsr\r\n\r\n[picture]\r\nhdr = on\r\n", {{"hdr", "on"}, {"upscaler", "fsr"}}},
        {"a mark alone stays", bom + "upscaler = fsr\n", {{"upscaler", "default"}}, bom, {}},
        {"the game's own file: its mark and CR LF stay, one line changes",
         bom + "[picture]\r\nupscaler = fsr\r\nreflex = on\r\n\r\n[untested]\r\nlod_scale = 2\r\n",
         {{"reflex", "boost"}, {"upscaler", "fsr"}},
         bom + "[picture]\r\nupscaler = fsr\r\nreflex = boost\r\n\r\n[untested]\r\nlod_scale = 2\r\n",
         {{"lod_scale", "2"}, {"reflex", "boost"}, {"upscaler", "fsr"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        // Only data is made here. In the cases without an old file, the save has to create the
        // subfolder itself.
        dir.mkdir("data");
        if (c.old_text) dir.write(ini, *c.old_text);
        auto values = settings::save_settings_ini(dir.at("data"), c.changes);
        // Ends the whole test, not just this case, since the values are dereferenced below.
        ASSERT_TRUE(values) << values.error().text();
        EXPECT_EQ(dir.read(ini), c.new_text);
        EXPECT_EQ(*values, c.values);
    }
}

TEST(SettingsFile, NothingIsWrittenWhenTheTextStays) {
    testing_support::TempDir dir;
    dir.mkdir("data");
    ASSERT_TRUE(
        settings::save_settings_ini(dir.at("data"), {{"upscaler", "dlss"}, {"lod_scale", "2"}, {"reflex", "boost"}}));
    // Must follow the first save, which creates the file and would itself count as a replacement.
    add_witness(dir);
    const auto before = dir.read(ini);

    // Saving back exactly what loading gives.
    auto loaded = settings::load_settings_ini(dir.at("data"));
    ASSERT_TRUE(loaded);
    auto saved = settings::save_settings_ini(dir.at("data"), *loaded);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, *loaded);
    // And with no changes at all.
    ASSERT_TRUE(settings::save_settings_ini(dir.at("data"), {}));
    EXPECT_EQ(dir.read(ini), before);
    EXPECT_TRUE(untouched(dir));
}

// If the lone CR were kept in front of the added line feed, the first save would leave a CR LF
// behind, and the second could then take the file for one with CR LF line ends.
TEST(SettingsFile, SavingLoadedValuesTwiceKeepsTheLineEnds) {
    testing_support::TempDir dir;
    // The comment line is kept as it is, so only the line end decides what the second save writes.
    dir.write(ini, "gamma = 20\n# mine\r");
    // The second round starts from the output of the first and must reproduce it, so a saved file
    // is a fixed point.
    for (int save = 1; save <= 2; ++save) {
        auto loaded = settings::load_settings_ini(dir.at("data"));
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(settings::save_settings_ini(dir.at("data"), *loaded));
        EXPECT_EQ(dir.read(ini), "gamma = 20\n# mine\n") << "save " << save;
    }
}

TEST(SettingsFile, AnEmptySaveCreatesTheFile) {
    testing_support::TempDir dir;
    auto values = settings::save_settings_ini(dir.at("new-data"), {});
    ASSERT_TRUE(values) << values.error().text();
    EXPECT_TRUE(values->empty());
    // A missing file would read as "<missing>", so the empty string proves that the file and both
    // folders above it were created.
    EXPECT_EQ(dir.read("new-data/7952987A/settings.ini"), "");
}

// Changes are checked more strictly than the file: "ON" and "0.30" would be understood when read,
// but a change must use the canonical spelling. One bad change refuses the whole set, so the valid
// upscaler change beside zzz isn't written either.
TEST(SettingsFile, RefusedChangesWriteNothing) {
    struct Case {
        SettingsChanges changes;
        std::string error;
    };
    const Case cases[] = {
        {{{"zzz", "1"}, {"hdr", "maybe"}}, "Invalid value for HDR10"},
        {{{"hdr", "ON"}}, "Invalid value for HDR10"},
        {{{"upscaler_sharpening", "0.30"}}, "Invalid value for Upscaler sharpening"},
        {{{"frame_warp", "on"}}, "Unknown setting frame_warp"},
        {{{"Upscaler", "dlss"}}, "Unknown setting Upscaler"},
        {{{"resolution", "1920x1080"}}, "resolution is a launch setting"},
        {{{"upscaler", "dlss"}, {"zzz", "1"}}, "Unknown setting zzz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        testing_support::TempDir dir;
        // A save that went through would have to drop the "reflex = default" line, so it could not
        // leave this file as it is.
        dir.write(ini, "upscaler = fsr\nreflex = default\n");
        add_witness(dir);
        auto result = settings::save_settings_ini(dir.at("data"), c.changes);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text(), c.error);
        EXPECT_TRUE(untouched(dir));
    }
}

// No settings folder means that nothing has been set yet, which is an empty result and not an
// error.
TEST(SettingsFile, MissingFolderReadsEmpty) {
    testing_support::TempDir dir;
    dir.mkdir("data");
    auto values = settings::load_settings_ini(dir.at("data"));
    ASSERT_TRUE(values) << values.error().text();
    EXPECT_TRUE(values->empty());
}

// Leniency ends at the encoding: 0xFF can't occur in UTF-8, and it spoils the whole file although
// the upscaler line is valid.
TEST(SettingsFile, InvalidUtf8IsAReadError) {
    testing_support::TempDir dir;
    dir.write(ini, "upscaler = dlss\n\xFF\xFE\n");
    add_witness(dir);
    const auto expected = "Reading " + dir.at(ini) + ": stream did not contain valid UTF-8";

    auto loaded = settings::load_settings_ini(dir.at("data"));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(), expected);

    // The change itself is valid. The save fails because it reads the old text first, and so it
    // doesn't overwrite a file it can't decode.
    auto saved = settings::save_settings_ini(dir.at("data"), {{"upscaler", "fsr"}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), expected);
    EXPECT_TRUE(untouched(dir));
}

// Keys come out in byte order, with "Z" (0x5A) before "f" (0x66), and names are not checked
// against the known options.
TEST(SettingsFile, ValuesAsJson) {
    SettingsValues values{{"upscaler", "dlss"}, {"frame_generation", "2x"}, {"Z", "x"}};
    EXPECT_EQ(settings::settings_values_to_json(values).dump(),
              R"({"Z":"x","frame_generation":"2x","upscaler":"dlss"})");
    EXPECT_EQ(settings::settings_values_to_json({}).dump(), "{}");
}

}  // namespace
