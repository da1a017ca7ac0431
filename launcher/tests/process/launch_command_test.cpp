/*
 * Covers the step from settings to the command that starts sorvane.exe: program, arguments,
 * working folder and environment. A test takes a fresh RunFolders, changes its configuration or
 * files, builds for one kind of run and compares the result. Building also acts on the disk: it
 * creates the cache folder, writes default key bindings and marks the overlay's menu as shown, so
 * the tests look at those files too. A path that fails its check stops the build with a message,
 * while a side file that cannot be written leaves it going.
 */
#include "process/launch_command.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "run_fixture.hpp"

namespace process {
namespace {

using process_tests::RunFolders;

// The callback holds the bare pointer, so the vector has to outlive the context. Without a vector
// the notes are dropped.
LaunchContext context_with(Environment inherited, std::vector<std::string>* notes = nullptr) {
    LaunchContext c;
    c.inherited = std::move(inherited);
    c.note = [notes](const std::string& line) {
        if (notes) notes->push_back(line);
    };
    return c;
}

// The map loses the order of the variables, and of two entries with one name it keeps the first,
// so neither order nor doubles show in tests that compare through it. The profile command below is
// compared as a list.
std::map<std::string, std::string> env_map(const LaunchCommand& command) {
    return {command.env.begin(), command.env.end()};
}

// For tests that expect success: an error becomes an exception, which fails the test with the
// error's own text. Tests about failures call build_launch_command directly.
LaunchCommand build(const RunFolders& f, Kind kind, const LaunchContext& context = context_with({})) {
    auto command = build_launch_command(f.config, f.runtime, kind, context);
    if (!command) throw std::runtime_error(command.error().text());
    return *command;
}

TEST(LaunchEnvironment, InheritedVariablesAreCleanedWithoutRegardToCase) {
    // Whole names are compared and not their beginnings, so KELN_GAME_DIRS passes although
    // KELN_GAME_DIR is removed. Being a KELN_ variable is not enough to be removed either, as
    // KELN_NO_MODS shows.
    RunFolders f;
    struct Case {
        std::string name;
        bool passes;
    };
    // clang-format off
    const Case cases[] = {
        {"keln_game_dir", false},     {"Keln_Log", false},       {"KELN_DSTORAGE_CACHE_GB", false},
        {"KELN_RESOLUTION", false},   {"keln_resolution", false}, {"KELN_NO_MODS", true},
        {"KELN_GAME_DIRS", true},     {"PATH", true},            {"STANDIN_SCRIPT", true},
    };
    // clang-format on
    Environment inherited;
    // Every variable comes in with the same marker value, which tells an inherited entry from one
    // the launcher set itself.
    for (const auto& c : cases) inherited.emplace_back(c.name, "inherited");
    // The cleaning holds for all kinds, also for a profile run, which sets hardly any variables of
    // its own.
    for (Kind kind : {Kind::play, Kind::shaders, Kind::profile}) {
        auto env = env_map(build(f, kind, context_with(inherited)));
        for (const auto& c : cases) {
            auto it = env.find(c.name);
            if (c.passes) EXPECT_TRUE(it != env.end() && it->second == "inherited") << c.name;
            else EXPECT_TRUE(it == env.end() || it->second != "inherited") << c.name;
        }
    }
}

TEST(LaunchEnvironment, EachKindSetsItsVariables) {
    RunFolders f;
    // NO_COLOR arrives as 0 to show that the launcher's 1 replaces it and does not stand beside
    // it.
    Environment inherited = {{"HOME", "/home/p"}, {"NO_COLOR", "0"}};

    auto profile = build(f, Kind::profile, context_with(inherited));
    // Compared as a list, so the order counts as well: what was inherited comes first, then the
    // launcher's own variables.
    EXPECT_EQ(profile.env, (Environment{{"HOME", "/home/p"}, {"NO_COLOR", "1"}, {"KELN_LOG", "info"}}));
    EXPECT_EQ(profile.program, f.exe);
    EXPECT_EQ(profile.working_folder, f.runtime);
    EXPECT_TRUE(profile.args.empty());

    auto shaders = env_map(build(f, Kind::shaders, context_with(inherited)));
    // The whole map is compared, so a variable that belongs only to a play run would fail this
    // just as a missing one would.
    EXPECT_EQ(shaders, (std::map<std::string, std::string>{
                           {"HOME", "/home/p"},
                           {"NO_COLOR", "1"},
                           {"KELN_LOG", "info"},
                           {"KELN_GAME_DIR", f.game},
                           {"KELN_CACHE_DIR", f.cache},
                           {"KELN_SHADER_REPLACE", platform::join(f.runtime, "shader-replace")}}));
    EXPECT_TRUE(platform::is_folder(f.cache));  // created

    // Nothing is inherited here, so everything in the map comes from the launcher and its default
    // options. A new variable set by default has to be added to the expected list.
    auto play = build(f, Kind::play);
    auto env = env_map(play);
    const std::map<std::string, std::string> expected = {
        {"NO_COLOR", "1"},
        {"KELN_LOG", "info"},
        {"KELN_GAME_DIR", f.game},
        {"KELN_CACHE_DIR", f.cache},
        {"KELN_SHADER_REPLACE", platform::join(f.runtime, "shader-replace")},
        {"KELN_DATA_DIR", f.data},
        {"KELN_DLSS_PATH", platform::join(f.runtime, "dlss")},
        {"KELN_FSR_PATH", platform::join(f.runtime, "fsr")},
        {"KELN_XESS_PATH", platform::join(f.runtime, "xess")},
        {"KELN_MNK_BINDINGS", platform::join(f.game, "bindings.ini")},
        {"KELN_OVERLAY_THEME", overlay_theme_value(settings::Theme{})},
        {"KELN_RT", "hardware"},
        {"KELN_SUBRENDER_WORKERS", "auto"},
        {"KELN_LAZY_PIPELINES", "0"},
        {"KELN_PERF_OVERLAY", "0"},
        {"KELN_ULTRAWIDE", "0"},
        {"KELN_DS_TRIGGER_STRENGTH", "strong"},
    };
    EXPECT_EQ(env, expected);
    // The default bindings were written for the run.
    EXPECT_TRUE(platform::is_file(platform::join(f.game, "bindings.ini")));
    // What stands before "--" is meant for sorvane.exe and what follows goes to the game. Skipping
    // the intro, on by default, is the one game argument here.
    EXPECT_EQ(play.args, (std::vector<std::string>{"run", platform::join(f.game, "game_scarlett_master.exe"),
                                                   "--execute", "--console", "series-s", "--", "-skipToIIS"}));
}

TEST(LaunchEnvironment, OptionsAndArguments) {
    RunFolders f;
    auto& o = f.config.launch;
    o.console = "series-x";
    o.resolution = "2560x1440";
    o.skip_intro = false;
    // The two budgets travel as arguments of the command line, while most of the other options
    // become environment variables.
    o.stream_budget = 2048;
    o.card_budget = 512;
    o.kept_mips_mb = 300;
    o.texture_policy = "vram";
    o.quad_prewarm = true;
    o.rain_barriers = "off";
    o.dlss_preset = "k";
    o.dlss_int8 = "on";
    o.mip_bias = -0.5f;
    o.subrender_workers = 5;
    o.lazy_pipelines = true;
    o.perf_overlay = true;
    o.ultrawide = true;
    o.allow_tearing = false;
    o.vsync = true;
    o.async_compute = false;
    o.weather_fix = true;
    o.ds_triggers = false;
    o.ds_haptics = false;
    o.ds_trigger_strength = "Strong";  // not exactly one of the four: not set
    o.ds_lightbar = "off";
    o.dstorage_cache_gb = 8;
    // This file makes the folder count as the DLSS int8 folder, which is then passed on in
    // KELN_DLSS_INT8_DIR.
    f.dir.write("game/bin/dlss-int8/dlssg_sm86.dll", "");
    auto command = build(f, Kind::play);
    auto env = env_map(command);
    // clang-format off
    const std::map<std::string, std::string> options = {
        {"KELN_RESOLUTION", "2560x1440"},   {"KELN_DLSS_PRESET", "k"},       {"KELN_DLSS_INT8", "on"},
        {"KELN_DLSS_INT8_DIR", platform::join(f.game, "bin", "dlss-int8")},                    {"KELN_SUBRENDER_WORKERS", "5"},
        {"KELN_LAZY_PIPELINES", "1"},       {"KELN_PERF_OVERLAY", "1"},      {"KELN_ULTRAWIDE", "1"},
        {"KELN_NO_TEARING", "1"},           {"KELN_VSYNC", "1"},             {"KELN_ASYNC_COMPUTE", "0"},
        {"KELN_WEATHER_FIX", "1"},          {"KELN_DS_TRIGGERS", "0"},       {"KELN_DS_HAPTICS", "0"},
        {"KELN_DS_LIGHTBAR", "off"},        {"KELN_MIP_BIAS", "-0.5"},       {"KELN_KEPT_MIPS_MB", "300"},
        {"KELN_TEXTURE_POLICY", "vram"},    {"KELN_QUAD_PREWARM", "1"},      {"KELN_RAIN_BARRIERS", "off"},
        {"KELN_DSTORAGE_CACHE_GB", "8"},
    };
    // clang-format on
    for (const auto& [name, value] : options) EXPECT_EQ(env[name], value) << name;
    // The four strengths are matched with their case, so "Strong" leaves the variable out and the
    // build still succeeds.
    EXPECT_FALSE(env.contains("KELN_DS_TRIGGER_STRENGTH"));
    // With the intro not skipped there is nothing left for the game, but the "--" stays at the
    // end.
    EXPECT_EQ(command.args, (std::vector<std::string>{"run", platform::join(f.game, "game_scarlett_master.exe"),
                                                      "--execute", "--console", "series-x", "--stream-budget", "2048",
                                                      "--card-budget", "512", "--"}));
    // The text is the shortest that reads back as the same float, and never uses an exponent. 0.1f
    // widened to double would print as 0.10000000149, so the conversion has to start from the
    // float.
    EXPECT_EQ(float_env_text(1.0f), "1");
    EXPECT_EQ(float_env_text(0.1f), "0.1");
    EXPECT_EQ(float_env_text(1e-7f), "0.0000001");
}

TEST(LaunchEnvironment, TheAsyncComputeNoteGoesToStandardErrorOnly) {
    RunFolders f;
    // Six workers need 1 + 6x2 = 13 context slots and only 12 exist. Five need 11, which is why
    // the note offers 5 as a choice.
    f.config.launch.subrender_workers = 6;
    std::vector<std::string> notes;
    auto env = env_map(build(f, Kind::play, context_with({}, &notes)));
    // The launcher only tells the user what will happen. It does not set the variable on its own.
    EXPECT_FALSE(env.contains("KELN_ASYNC_COMPUTE"));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "launcher: 6 subrender workers turn the game's async compute OFF (1 + 6x2 > 12 context slots) "
                         "unless async_compute_enabled is already off in settings.ini; choose Auto or 5 to keep it"}));
    notes.clear();
    // Once async compute is switched off in the options there is nothing to warn about: the
    // variable is set to 0 and no note is made.
    f.config.launch.async_compute = false;
    env = env_map(build(f, Kind::play, context_with({}, &notes)));
    EXPECT_EQ(env["KELN_ASYNC_COMPUTE"], "0");
    EXPECT_TRUE(notes.empty());
}

TEST(LaunchEnvironment, ComponentFoldersAndFrameGeneration) {
    RunFolders f;
    // Each component is put in a different place, some beside the runtime and some under the
    // game's bin folder, to show that both are searched.
    f.dir.write("game/bin/dlss/nvngx_dlss.dll", "");
    f.dir.write("runtime/xess/libxess_fg.dll", "");
    f.dir.mkdir("runtime/fsr/amd_fidelityfx_loader_dx12.dll");  // a folder of that name does not count
    f.dir.write("runtime/streamline/sl.interposer.dll", "");
    f.dir.write("game/bin/mfg/MFGUnlocker.dll", "");
    auto env = env_map(build(f, Kind::play));
    EXPECT_EQ(env["KELN_DLSS_PATH"], platform::join(f.game, "bin", "dlss"));
    // No real loader file was found, so the variable names the default place beside the runtime.
    // The path is set even though that folder holds no usable file.
    EXPECT_EQ(env["KELN_FSR_PATH"], platform::join(f.runtime, "fsr"));
    EXPECT_EQ(env["KELN_XESS_PATH"], platform::join(f.runtime, "xess"));
    EXPECT_EQ(env["KELN_STREAMLINE_DIR"], platform::join(f.runtime, "streamline"));
    EXPECT_EQ(env["KELN_MFG_UNLOCKER"], platform::join(f.game, "bin", "mfg", "MFGUnlocker.dll"));
    // Written during the build, since Streamline and the unlocker were both found. The file did
    // not exist before.
    EXPECT_EQ(f.dir.read("runtime/RTX40MFG-UI.ini"), "[Overlay]\r\nFirstLaunchMenuShown=1\r\n");

    // XeSS frame generation at 3x takes the place of the unlocker, even with the DLL present.
    f.dir.write("gamedata/7952987A/settings.ini", "frame_generator = xess\nframe_generation = 3x\n");
    env = env_map(build(f, Kind::play));
    // The "3x" of the settings file is passed on as the bare number 3.
    EXPECT_EQ(env["KELN_XESS_FG"], "3");
    EXPECT_FALSE(env.contains("KELN_MFG_UNLOCKER"));
    // XeSS is still named as the generator, but with frame generation off it no longer counts, and
    // the unlocker comes back.
    f.dir.write("gamedata/7952987A/settings.ini", "frame_generator = xess\nframe_generation = off\n");
    env = env_map(build(f, Kind::play));
    EXPECT_FALSE(env.contains("KELN_XESS_FG"));
    EXPECT_TRUE(env.contains("KELN_MFG_UNLOCKER"));

    // A configured unlocker that fails its check fails the build, but only with Streamline and the option on.
    f.config.launch.mfg_unlocker = f.dir.at("missing.dll");
    auto r = build_launch_command(f.config, f.runtime, Kind::play, context_with({}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Select an existing .dll file");
    // With the option off the same missing path is no longer checked, so the build succeeds.
    f.config.launch.use_mfg_unlocker = false;
    EXPECT_TRUE(build_launch_command(f.config, f.runtime, Kind::play, context_with({})));
}

TEST(LaunchEnvironment, BindingsFileFallsBackToTheDataFolderThenIsLeftOut) {
    RunFolders f;
    // A folder of that name blocks the file on every platform, whatever rights the test runs with.
    f.dir.mkdir("game/bindings.ini");  // cannot be written
    auto env = env_map(build(f, Kind::play));
    EXPECT_EQ(env["KELN_MNK_BINDINGS"], platform::join(f.data, "bindings.ini"));
    EXPECT_TRUE(platform::is_file(platform::join(f.data, "bindings.ini")));

    (void)platform::remove_file(platform::join(f.data, "bindings.ini"));
    // Now both places are blocked. The variable is left out and the game runs without a bindings
    // file; the build does not fail over it.
    f.dir.mkdir("gamedata/bindings.ini");
    env = env_map(build(f, Kind::play));
    EXPECT_FALSE(env.contains("KELN_MNK_BINDINGS"));

    // A configured file is passed on as it is. It only has to exist, so an empty one will do.
    f.config.paths.bindings = f.dir.write("mine.ini", "");
    env = env_map(build(f, Kind::play));
    EXPECT_EQ(env["KELN_MNK_BINDINGS"], f.config.paths.bindings);
}

// In the last row the length 12 is given because a string made from the bare literal would end at
// the NUL: 3 characters, the NUL and 8 more. Such a value is refused since a NUL ends an entry in
// the environment, and the rest would be lost or read as a variable KELN_X of its own.
TEST(LaunchCommand, FailuresByKind) {
    struct Case {
        // A function and not a ready configuration, because the paths to spoil exist only once the
        // row has its own RunFolders.
        std::function<void(RunFolders&)> change;
        Kind kind;
        // Two messages contain a path of the temporary directory, which is not known when the
        // table is built. The empty one and "x is a file" are completed in the loop below.
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {[](RunFolders& f) { f.config.paths.keln_exe = platform::join(f.runtime, "sorvane-launcher.exe"); }, Kind::profile,
         "SORVANE Executable is set to sorvane-launcher.exe (the launcher itself). Select sorvane.exe in Settings -> "
         "Game & Paths."},
        {[](RunFolders& f) { f.config.paths.game_dir = f.runtime; }, Kind::shaders,
         "Select the folder containing game_scarlett_master.exe"},
        {[](RunFolders& f) { f.config.paths.cache_dir = "cache"; }, Kind::shaders, "Choose an absolute path"},
        {[](RunFolders& f) { f.config.paths.shader_replace = f.dir.write("file", ""); }, Kind::shaders,
         "Select a shader replacement folder"},
        {[](RunFolders& f) { (void)platform::remove_empty_folder(platform::join(f.runtime, "shader-replace")); }, Kind::shaders,
         ""},
        {[](RunFolders& f) { f.config.paths.cache_dir = f.dir.write("cachefile/x", "") + "/sub"; }, Kind::shaders,
         "x is a file"},
        {[](RunFolders& f) { f.config.paths.data_dir = "relative"; }, Kind::play, "Choose an absolute path"},
        {[](RunFolders& f) { f.config.paths.bindings = f.dir.at("none.ini"); }, Kind::play,
         "Select an existing .ini file"},
        {[](RunFolders& f) { f.config.launch.ds_lightbar = std::string("red\0KELN_X=1", 12); }, Kind::play,
         "The value of KELN_DS_LIGHTBAR for sorvane.exe contains a NUL character"},
    };
    // clang-format on
    for (const auto& c : cases) {
        RunFolders f;
        c.change(f);
        auto r = build_launch_command(f.config, f.runtime, c.kind, context_with({}));
        ASSERT_FALSE(r) << c.message;
        std::string expected = c.message;
        if (expected.empty())
            expected = "Missing 'shader-replace' folder next to sorvane.exe (" +
                       platform::join(f.runtime, "shader-replace") +
                       "). Extract the full sorvane-win64.zip archive (including the shader-replace "
                       "folder) into one folder, not just the .exe files.";
        if (expected == "x is a file") expected = f.dir.at("cachefile/x") + " is a file";
        EXPECT_EQ(r.error().text(), expected);
    }
    // A shaders command needs no bindings file and no valid data folder; a profile command checks no path.
    RunFolders f;
    // Both paths are wrong, and each would stop a play run. A shaders run uses neither of them and
    // so must not check them.
    f.config.paths.data_dir = "relative";
    f.config.paths.bindings = "relative.ini";
    EXPECT_TRUE(build_launch_command(f.config, f.runtime, Kind::shaders, context_with({})));
    // Even an empty game folder does not stop a profile run, which passes no folder on.
    f.config.paths.game_dir = "";
    EXPECT_TRUE(build_launch_command(f.config, f.runtime, Kind::profile, context_with({})));
}

TEST(LaunchCommand, ConfiguredShaderReplaceFolderMustExist) {
    RunFolders f;
    f.config.paths.shader_replace = f.dir.mkdir("replace");
    // The folder beside the runtime exists as well, but the configured one goes first.
    EXPECT_EQ(env_map(build(f, Kind::shaders))["KELN_SHADER_REPLACE"], f.config.paths.shader_replace);
    // Without one beside the runtime, the source tree's folder is the last place looked at.
    f.config.paths.shader_replace.clear();
    (void)platform::remove_empty_folder(platform::join(f.runtime, "shader-replace"));
    LaunchContext context = context_with({});
    // Set only now, after the folder beside the runtime is gone, so the lookup has nothing else
    // left to find.
    context.build_tree_shaders = f.dir.mkdir("tree/shaders/replace");
    auto command = build_launch_command(f.config, f.runtime, Kind::shaders, context);
    ASSERT_TRUE(command);
    EXPECT_EQ(*command->env_value("KELN_SHADER_REPLACE"), context.build_tree_shaders);
}

TEST(OverlayTheme, SunsetPaletteAndOwnColours) {
    settings::Theme sunset;
    EXPECT_EQ(overlay_theme_value(sunset),
              "ember;bg=#07142b;bg-elevated=#0b1d3d;surface=#112954;surface-hover=#17376e;border=#1e3e78;"
              "border-strong=#3968b8;fg=#f3f7ff;fg-muted=#a9c2e8;fg-subtle=#6d8cc0;accent=#ff74be;accent-fg=#07142b;"
              "ok=#5eead4;warn=#fbbf24;danger=#fb7185");
    // A colour of the user's own is not changed in place: the built-in accent entry disappears and
    // the new one is added at the end.
    sunset.colors = {{"accent", "#123456"}};
    EXPECT_EQ(overlay_theme_value(sunset),
              "ember;bg=#07142b;bg-elevated=#0b1d3d;surface=#112954;surface-hover=#17376e;border=#1e3e78;"
              "border-strong=#3968b8;fg=#f3f7ff;fg-muted=#a9c2e8;fg-subtle=#6d8cc0;accent-fg=#07142b;"
              "ok=#5eead4;warn=#fbbf24;danger=#fb7185;accent=#123456");
    // This theme name brings no palette along, so only its own colours are listed. They come out
    // sorted by name, bg before fg, although they were given the other way round.
    settings::Theme zinc{"zinc", {{"fg", "#ffffff"}, {"bg", "#000000"}}};
    EXPECT_EQ(overlay_theme_value(zinc), "zinc;bg=#000000;fg=#ffffff");
}

TEST(FirstLaunchMenu, MarkedInTheOverlaySection) {
    struct Case {
        std::string text;
        // The whole new text, or no value when the mark is already there and nothing has to be
        // written. Section and key are found without regard to case and blanks. A missing key is
        // added at the end of its section, just before the next header, and a missing section goes
        // to the end of the text after one blank line. All line ends become CRLF.
        std::optional<std::string> result;
    };
    // clang-format off
    const Case cases[] = {
        {"", "[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
        {"[overlay]\n firstlaunchmenushown = 1 \n", std::nullopt},
        {"[Overlay]\nFirstLaunchMenuShown=0\nOther=2\n", "[Overlay]\r\nFirstLaunchMenuShown=1\r\nOther=2\r\n"},
        {"[Overlay]\nScale=2\n\n[Next]\nA=1\n", "[Overlay]\r\nScale=2\r\n\r\nFirstLaunchMenuShown=1\r\n[Next]\r\nA=1\r\n"},
        {"[General]\nA=1", "[General]\r\nA=1\r\n\r\n[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
        {"[General]\nA=1\n\n", "[General]\r\nA=1\r\n\r\n[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
        {"[OVERLAY]\n[Next]\n", "[OVERLAY]\r\nFirstLaunchMenuShown=1\r\n[Next]\r\n"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(mark_first_launch_menu_shown(c.text), c.result) << c.text;
}

TEST(FirstLaunchMenu, AnUnwritableFileIsANoteAndTheBuildGoesOn) {
    RunFolders f;
    // Streamline and the unlocker are both there, which is what makes the build try to write the
    // overlay's file. The folder made below takes the name of that file, so the writing fails.
    f.dir.write("runtime/streamline/sl.interposer.dll", "");
    f.dir.write("runtime/mfg/MFGUnlocker.dll", "");
    f.dir.mkdir("runtime/RTX40MFG-UI.ini");
    std::vector<std::string> notes;
    auto command = build_launch_command(f.config, f.runtime, Kind::play, context_with({}, &notes));
    ASSERT_TRUE(command);
    ASSERT_EQ(notes.size(), 1u);
    // The reason after the colon comes from the system, so only the part with the path is
    // compared.
    EXPECT_TRUE(notes[0].starts_with("could not write " + platform::join(f.runtime, "RTX40MFG-UI.ini") + ": "))
        << notes[0];
}

}  // namespace
}  // namespace process
