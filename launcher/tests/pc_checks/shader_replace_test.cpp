// Where the shader-replacement folder is, what counts as foreign in it, and cleaning it.

#include "pc_checks/shader_replace.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "pc_checks/pc_checks.hpp"
#include "pc_checks/pc_fixes.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace pc_checks;

// Lays the known files into the folder, plus the extra files given.
std::string shader_folder(const testing_support::TempDir& dir, std::string_view name,
                          const std::vector<std::string>& extra) {
    auto folder = dir.mkdir(name);
    for (auto known : known_shader_files()) dir.write(platform::join(name, known), "dxil");
    for (const auto& file : extra) dir.write(platform::join(name, file), "x");
    return folder;
}

TEST(KnownShaderFiles, SortedAndLookedUpExactly) {
    auto files = known_shader_files();
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_TRUE(is_known_shader_file("002e93a6cc2aa355.compute.dxil"));
    EXPECT_TRUE(is_known_shader_file("ffd9788ba9fec033.compute.views"));
    EXPECT_FALSE(is_known_shader_file("002E93A6CC2AA355.compute.dxil"));  // the caller lower-cases
    EXPECT_FALSE(is_known_shader_file("002e93a6cc2aa355.compute"));
}

// 195 names of the shipped form that are not in the list of known names: 16 hexadecimal digits, then each
// stage and kind as often as a release ships it.
std::vector<std::string> shipped_form_names() {
    const std::pair<const char*, int> kinds[] = {
        {"compute.dxil", 94}, {"compute.views", 64}, {"pixel.dxil", 8},    {"compute.interface", 6}, {"vertex.dxil", 5},
        {"compute.cbvs", 4},  {"compute.srvs", 4},   {"compute.tsrvs", 4}, {"compute.tuavs", 4},     {"mesh.dxil", 2},
    };
    std::vector<std::string> names;
    int n = 0;
    for (const auto& [kind, count] : kinds)
        for (int i = 0; i < count; ++i) names.push_back(fmt::format("{:016x}.{}", 0x5a17c0de00000000ull + ++n, kind));
    return names;
}

TEST(KnownShaderFiles, TheShippedFormCountsAsKnown) {
    const std::pair<const char*, bool> cases[] = {
        {"0123456789abcdef.compute.dxil", true},
        {"0123456789abcdef.compute.views", true},
        {"0123456789abcdef.compute.interface", true},
        {"0123456789abcdef.compute.cbvs", true},
        {"0123456789abcdef.compute.srvs", true},
        {"0123456789abcdef.compute.tsrvs", true},
        {"0123456789abcdef.compute.tuavs", true},
        {"0123456789abcdef.pixel.dxil", true},
        {"0123456789abcdef.vertex.dxil", true},
        {"0123456789abcdef.mesh.dxil", true},
        {"0123456789abcde.compute.dxil", false},    // 15 digits
        {"0123456789abcdef0.compute.dxil", false},  // 17 digits
        {"0123456789abcdeg.compute.dxil", false},   // not hexadecimal
        {"0123456789ABCDEF.compute.dxil", false},   // the caller lower-cases
        {"0123456789abcdef.pixel.views", false},    // a stage and kind no release ships
        {"0123456789abcdef.geometry.dxil", false},
        {"0123456789abcdef.compute.dxil.bak", false},
        {"0123456789abcdef.compute", false},
        {"0123456789abcdef..compute.dxil", false},
        {"x0123456789abcdef.compute.dxil", false},
        {"extra.dxil", false},
        {"", false},
    };
    for (const auto& [name, known] : cases) EXPECT_EQ(is_known_shader_file(name), known) << name;
}

TEST(ShaderScan, AReleaseFolderOfTheShippedForm) {
    const auto shipped = shipped_form_names();
    ASSERT_EQ(shipped.size(), 195u);
    struct Case {
        const char* why;
        std::vector<std::string> extra;
        std::string card;
    };
    // clang-format off
    const Case cases[] = {
        {"the release as shipped", {}, "ok:Clean (200 SORVANE shader files, no foreign shader packs)."},
        {"and a readme", {"readme.txt"},
         "warn:Found 1 unrecognized extra file(s) in shader-replace. Clean them so only SORVANE's shipped shaders "
         "remain."},
        {"and a foreign dxil", {"extra.dxil"},
         "bad:Found 1 unrecognized file(s) in shader-replace (1 foreign .dxil). Mixing shader packs from other forks "
         "(Victory, Ashmoor, etc.) causes missing pipelines and a black 3D world."},
        {"and another fork's pack", {".shader-pack-version"},
         "bad:Found 1 foreign file(s) in shader-replace (Victory / ReVictory shader pack detected via "
         ".shader-pack-version). Foreign shader packs use a different layout and cause missing pipelines / a black 3D "
         "world."},
        {"and shader sources", {"readme.txt", "extra.dxil", "Tonemap.Hlsl"},
         "ok:Clean (203 SORVANE shader files, no foreign shader packs)."},
    };
    // clang-format on
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        std::vector<std::string> files = shipped;
        files.insert(files.end(), c.extra.begin(), c.extra.end());
        shader_folder(dir, "KELN/shader-replace", files);
        settings::Config config;
        auto card = shaders_card(config, dir.at("KELN"));
        EXPECT_EQ(std::string(status_name(card.status)) + ":" + card.detail, c.card) << c.why;
    }
}

TEST(ShaderScan, ForeignFilesAndTheirKinds) {
    const auto known = known_shader_files().size();
    struct Case {
        const char* why;
        std::vector<std::string> extra;
        std::vector<std::string> foreign;
        std::size_t known;
        std::size_t dxil;
        bool pack;
        std::string card;
    };
    // clang-format off
    const Case cases[] = {
        {"only known files", {}, {}, known, 0, false,
         "ok:Clean (5 SORVANE shader files, no foreign shader packs)."},
#ifdef _WIN32
        // Names that differ only in case are one entry here: the capitals take the known file's place.
        {"known names in capitals are known", {"02737ABA304C298A.COMPUTE.DXIL"}, {}, known, 0, false,
         "ok:Clean (5 SORVANE shader files, no foreign shader packs)."},
#else
        {"known names in capitals are known", {"02737ABA304C298A.COMPUTE.DXIL"}, {}, known + 1, 0, false,
         "ok:Clean (6 SORVANE shader files, no foreign shader packs)."},
#endif
        {"a readme", {"readme.txt"}, {"readme.txt"}, known, 0, false,
         "warn:Found 1 unrecognized extra file(s) in shader-replace. Clean them so only SORVANE's shipped shaders "
         "remain."},
        {"a foreign dxil", {"extra.dxil", "b.txt"}, {"b.txt", "extra.dxil"}, known, 1, false,
         "bad:Found 2 unrecognized file(s) in shader-replace (1 foreign .dxil). Mixing shader packs from other forks "
         "(Victory, Ashmoor, etc.) causes missing pipelines and a black 3D world."},
        {"another fork's pack", {".shader-pack-version", "X.DXIL"}, {".shader-pack-version", "X.DXIL"}, known, 1, true,
         "bad:Found 2 foreign file(s) in shader-replace (Victory / ReVictory shader pack detected via "
         ".shader-pack-version). Foreign shader packs use a different layout and cause missing pipelines / a black 3D "
         "world."},
    };
    // clang-format on
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        auto folder = shader_folder(dir, "shader-replace", c.extra);
        dir.mkdir("shader-replace/subfolder.dxil");  // folders are never counted
        auto scan = scan_shader_replace(folder);
        std::vector<std::string> foreign;
        for (const auto& f : c.foreign) foreign.push_back(platform::join(folder, f));
        EXPECT_EQ(scan.foreign_files, foreign) << c.why;
        EXPECT_EQ(scan.known_count, c.known) << c.why;
        EXPECT_EQ(scan.foreign_dxil_count, c.dxil) << c.why;
        EXPECT_EQ(scan.pack_version_found, c.pack) << c.why;
        EXPECT_FALSE(scan.hlsl_found) << c.why;

        settings::Config config;
        auto card = shaders_card(config, dir.path());
        EXPECT_EQ(std::string(status_name(card.status)) + ":" + card.detail, c.card) << c.why;
        EXPECT_EQ(card.fix, c.foreign.empty() ? std::nullopt : std::optional<std::string>("Remove foreign shaders"));
    }
}

TEST(ShaderScan, SourceFolderEmptyFolderAndUnreadableFolder) {
    testing_support::TempDir dir;
    auto source = shader_folder(dir, "source", {"Tonemap.HLSL", "readme.txt", "extra.dxil"});
    auto scan = scan_shader_replace(source);
    EXPECT_TRUE(scan.hlsl_found);
    EXPECT_TRUE(scan.foreign_files.empty());
    EXPECT_EQ(scan.known_count, known_shader_files().size() + 3);

    auto empty = scan_shader_replace(dir.mkdir("empty"));
    EXPECT_EQ(empty.known_count, 0u);
    EXPECT_TRUE(empty.foreign_files.empty());
    auto missing = scan_shader_replace(dir.at("missing"));
    EXPECT_EQ(missing.known_count, 0u);
    EXPECT_FALSE(missing.hlsl_found);

    settings::Config config;
    config.paths.shader_replace = dir.at("empty");
    EXPECT_EQ(
        shaders_card(config, dir.path()).detail,
        "The shader-replace folder has no SORVANE shader files. Re-extract shader-replace from sorvane-win64.zip.");
    config.paths.shader_replace = dir.at("source");
    EXPECT_EQ(shaders_card(config, dir.path()).detail, "Clean (8 SORVANE shader files, no foreign shader packs).");
}

TEST(FindShaderFolder, ConfiguredFolderHasNoFallback) {
    testing_support::TempDir dir;
    auto beside = shader_folder(dir, "KELN/shader-replace", {});
    auto mine = dir.mkdir("mine");
    settings::Config config;
    EXPECT_EQ(find_shader_replace_dir(config, dir.at("KELN")), beside);
    config.paths.shader_replace = mine;
    EXPECT_EQ(find_shader_replace_dir(config, dir.at("KELN")), mine);
    config.paths.shader_replace = dir.at("absent");
    EXPECT_EQ(find_shader_replace_dir(config, dir.at("KELN")), std::nullopt);
    EXPECT_EQ(shaders_card(config, dir.at("KELN")).detail,
              "Missing shader-replace folder next to sorvane.exe. Extract the full sorvane-win64.zip archive "
              "(including shader-replace) into one folder.");
    config.paths.shader_replace = dir.write("a-file", "");
    EXPECT_EQ(find_shader_replace_dir(config, dir.at("KELN")), std::nullopt);
    config.paths.shader_replace = "";
    EXPECT_EQ(find_shader_replace_dir(config, dir.at("elsewhere")), std::nullopt);
}

TEST(CleanShaders, ForeignFilesAreMovedAsideNeverReplacingOne) {
    testing_support::TempDir dir;
    auto folder = shader_folder(dir, "KELN/shader-replace", {"extra.dxil", "readme.txt", ".shader-pack-version"});
    // An earlier cleaning left files of the same names.
    dir.write("KELN/shader-replace-removed/extra.dxil", "earlier");
    dir.write("KELN/shader-replace-removed/extra (2).dxil", "earlier 2");
    dir.write("KELN/shader-replace-removed/.shader-pack-version", "earlier");
    settings::Config config;
    const auto removed = dir.at("KELN/shader-replace-removed");

    auto reply = apply_pc_fix("shaders", config, dir.at("KELN"));
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(*reply,
              "Moved 3 foreign file(s) from shader-replace to " + removed + ". Run Prepare Shaders once if needed.");
    EXPECT_EQ(dir.read("KELN/shader-replace-removed/extra.dxil"), "earlier");
    EXPECT_EQ(dir.read("KELN/shader-replace-removed/extra (2).dxil"), "earlier 2");
    EXPECT_EQ(dir.read("KELN/shader-replace-removed/extra (3).dxil"), "x");
    EXPECT_EQ(dir.read("KELN/shader-replace-removed/readme.txt"), "x");
    EXPECT_EQ(dir.read("KELN/shader-replace-removed/.shader-pack-version (2)"), "x");
    auto after = scan_shader_replace(folder);
    EXPECT_TRUE(after.foreign_files.empty());
    EXPECT_EQ(after.known_count, known_shader_files().size());

    auto again = apply_pc_fix("shaders", config, dir.at("KELN"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "shader-replace is already clean.");
}

TEST(CleanShaders, NothingToCleanAndFailures) {
    testing_support::TempDir dir;
    settings::Config config;
    shader_folder(dir, "KELN/shader-replace", {"readme.txt"});

    config.paths.shader_replace = dir.at("absent");
    auto none = apply_pc_fix("shaders", config, dir.at("KELN"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "Could not find the shader-replace folder to clean.");
    EXPECT_TRUE(platform::is_file(dir.at("KELN/shader-replace/readme.txt")));

    config.paths.shader_replace = shader_folder(dir, "source", {"a.hlsl", "readme.txt"});
    auto source = apply_pc_fix("shaders", config, dir.at("KELN"));
    ASSERT_TRUE(source);
    EXPECT_EQ(*source, "shader-replace is already clean.");

    // The folder to move into is taken by a file: nothing is moved.
    config.paths.shader_replace = "";
    dir.write("KELN/shader-replace-removed", "");
    auto blocked = apply_pc_fix("shaders", config, dir.at("KELN"));
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().text().starts_with("Creating " + dir.at("KELN/shader-replace-removed") + ": "))
        << blocked.error().text();
    EXPECT_TRUE(platform::is_file(dir.at("KELN/shader-replace/readme.txt")));
}

}  // namespace
