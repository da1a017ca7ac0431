/*
 * Checks how bindings travel between the Bindings struct and the ini file: where the file lives,
 * the exact text written, and what the reader accepts, fills in or refuses. Writing normalises and
 * validates a copy of the data before the target is touched, and returns the normalised result.
 * Reading is more lenient about number ranges but names the line of a bad entry. Two fallbacks
 * must be kept apart: a missing file gives default_bindings(), while an existing file that leaves
 * actions out gives the values built by empty_file_bindings().
 */
#include "bindings/bindings_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace bindings;
using testing_support::TempDir;

// The complete default file, without the final newline. The order matters: five header lines, ten
// settings, the ten actions from Headlights to RightStickMouse, then the other actions from MoveUp
// on, with SprintMode placed right after Sprint. That makes 5 + 10 + 35 + 1 = 51 lines. Changing a
// default key, a setting or the header text means changing this list too.
const std::vector<std::string> kDefaultFileLines = {
    "# Edit while the game is closed, or live via F10 -> Controls.",
    "# Multiple keys for one button are separated by commas. Mouse1 = left, Mouse2 = right.",
    "# A-Z, 0-9, named keys (CapsLock, Shift, Ctrl, Alt, Mouse1..5, WheelUp/WheelDown, F1..F12,",
    "# Num0..Num9, Arrows), or Windows virtual key codes such as 0xA2.",
    "# Live hotkeys: F5 = on-foot mode, F6 = cursor lock, F7 = first-person, F8 = auto-center, [/] = AimSensitivity",
    "Sensitivity = 0.135",
    "NativeAim = 1",
    "AimSensitivity = 0.0015",
    "InvertY = 0",
    "MenuMouse = 1",
    "Prompts = auto",
    "KeyboardDriving = 1",
    "VehicleAutoCenter = auto",
    "NativeActions = 1",
    "WheelWeaponSwitch = 1",
    "Headlights = H",
    "QuickThrow = G",
    "SwitchShoulder = X",
    "Dive = Ctrl",
    "VehicleAim = Mouse2",
    "Handbrake = Space",
    "AircraftYawLeft = Q",
    "AircraftYawRight = E",
    "Focus = CapsLock, Mouse4",
    "RightStickMouse = Alt",
    "MoveUp = W",
    "MoveDown = S",
    "MoveLeft = A",
    "MoveRight = D",
    "Sprint = none",
    "SprintMode = tap",
    "RT = Mouse1",
    "LT = Mouse2",
    "A = Shift, Enter",
    "B = R, Backspace",
    "X = Space, X",
    "Y = F",
    "LB = Tab",
    "RB = Q, Mouse5",
    "LS = Ctrl",
    "RS = C, Mouse3",
    "Menu = Esc",
    "View = V",
    "DpadUp = Up",
    "DpadDown = Down",
    "DpadLeft = Left",
    "DpadRight = E, Right",
    "LookUp = I",
    "LookDown = K",
    "LookLeft = J",
    "LookRight = L",
};

// Text that ends in a newline yields one extra empty element, so "a\n" becomes "a" and "". Callers
// either strip the last newline first or count the extra element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (auto line : common::split(text, '\n')) out.emplace_back(line);
    return out;
}

// What the reader gives for a file that binds nothing itself.
Bindings empty_file_bindings() {
    Bindings b = default_bindings();
    // An existing file without a SprintMode line means click, whereas a missing file means tap.
    // Mixing up the two cases would change how sprinting works for a file that leaves the line
    // out.
    b.sprint_mode = "click";
    // Fill-in actions get their default keys when the file does not mention them, so Headlights
    // becomes H. The others end up unbound but keep an empty entry in the map, as LookUp does.
    for (const auto& action : action_table())
        b.keys[std::string(action.name)] = action.fill_in ? default_keys(action) : std::vector<std::string>{};
    return b;
}

// Uses EXPECT because the fatal ASSERT macros can only be used in functions that return void. A
// failed read is therefore recorded and returns empty Bindings, which lets the caller's own checks
// run without dereferencing an error.
Bindings read_text(const TempDir& dir, const std::string& text) {
    auto path = dir.write("bindings.ini", text);
    auto r = read_bindings_file(path);
    EXPECT_TRUE(r) << r.error().text();
    if (!r) return {};
    EXPECT_TRUE(r->exists);
    EXPECT_EQ(r->path, path);
    return r->bindings;
}

// The lookup needs the exact table spelling. at() throws for an absent action, so a lost entry
// fails the test instead of passing for an unbound one.
std::vector<std::string> keys_of(const Bindings& b, const std::string& action) { return b.keys.at(action); }

TEST(BindingsFilePath, LocationRule) {
#ifdef _WIN32
    // Gives absolute paths on both platforms, so the expected strings have the native form. None
    // of these folders is created by the test.
    const std::string root = "C:\\";
#else
    const std::string root = "/";
#endif
    const auto at = [&](std::string_view relative) { return root + testing_support::native(relative); };
    // The first non-empty candidate wins: the configured path is taken as the full file name,
    // while the game folder and then the data folder get bindings.ini appended.
    EXPECT_EQ(bindings_file_path(at("cfg/my.ini"), at("game"), at("data")), at("cfg/my.ini"));
    EXPECT_EQ(bindings_file_path("", at("game"), at("data")), at("game/bindings.ini"));
    EXPECT_EQ(bindings_file_path("", "", at("data")), at("data/bindings.ini"));
    // Not trimmed: a blank is not empty.
    EXPECT_EQ(bindings_file_path(" ", at("game"), at("data")), " ");
}

TEST(DefaultBindings, ActionTable) {
    auto actions = action_table();
    ASSERT_EQ(actions.size(), 35u);
    int fill_in = 0;
    // A bool adds 0 or 1, so the sum is the number of fill-in actions.
    for (const auto& a : actions) fill_in += a.fill_in;
    EXPECT_EQ(fill_in, 10);
    EXPECT_EQ(actions.front().name, "MoveUp");
    EXPECT_EQ(actions.back().name, "LookRight");
    // Lookup ignores case and leads to the table's own spelling. An unknown name gives a null
    // pointer, so the result has to be tested before use.
    ASSERT_NE(find_action("moveup"), nullptr);
    EXPECT_EQ(find_action("moveup")->name, "MoveUp");
    EXPECT_EQ(find_action("Jump"), nullptr);
    auto b = default_bindings();
    EXPECT_EQ(b.keys.size(), 35u);
    // Unbound is stored as an empty list, not as a missing entry, which is why the map still holds
    // all 35 actions.
    EXPECT_TRUE(b.keys.at("Sprint").empty());
    EXPECT_EQ(b.keys.at("A"), (std::vector<std::string>{"Shift", "Enter"}));
    EXPECT_EQ(b.sprint_mode, "tap");
}

TEST(BindingsWrite, DefaultsGiveTheExactFile) {
    TempDir dir;
    auto path = dir.at("bindings.ini");
    auto r = write_bindings_file(path, default_bindings());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->exists);
    EXPECT_EQ(r->path, path);
    EXPECT_EQ(r->bindings, default_bindings());

    const std::string text = dir.read("bindings.ini");
    // Must stop here on an empty file, since back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Dropping the last newline avoids the empty element that splitting would add, so the line
    // counts can be compared directly.
    auto lines = lines_of(text.substr(0, text.size() - 1));
    ASSERT_EQ(lines.size(), kDefaultFileLines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], kDefaultFileLines[i]) << "line " << i + 1;
    // Line ends are a bare newline on every platform; a text-mode write on Windows would put
    // carriage returns in.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Only the target is left in the folder.
    auto entries = platform::list_folder(dir.path());
    ASSERT_TRUE(entries);
    // A temporary file left behind by the writer would show up as a second entry.
    EXPECT_EQ(entries->size(), 1u);
}

TEST(BindingsWrite, ResetReadSaveGivesTheSameBytes) {
    TempDir dir;
    auto path = dir.at("bindings.ini");
    ASSERT_TRUE(write_bindings_file(path, default_bindings()));
    const std::string first = dir.read("bindings.ini");
    auto read = read_bindings_file(path);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_TRUE(read->exists);
    // This includes the tap sprint mode, which survives because the writer puts SprintMode in the
    // file. Without that line the reader would answer click.
    EXPECT_EQ(read->bindings, default_bindings());
    ASSERT_TRUE(write_bindings_file(path, read->bindings));
    EXPECT_EQ(dir.read("bindings.ini"), first);
}

TEST(BindingsWrite, NormalisesKeysAndOptions) {
    TempDir dir;
    auto b = default_bindings();
    // Three missing actions with different outcomes in the file. Headlights is a fill-in action,
    // so it needs an explicit none, or the next read would give it H again. Sprint is written as
    // none as well. LookUp gets no line at all, because its absence already reads as unbound.
    b.keys.erase("Sprint");
    b.keys.erase("LookUp");
    b.keys.erase("Headlights");
    // w and W normalise to the same name and the repeat is dropped, while none and the blank add
    // nothing, which leaves just W.
    b.keys["MoveUp"] = {"w", "W", "none", " "};
    b.keys["rb"] = {"mb5", "0xa2"};  // sorts after "RB": replaces it
    // Option values are trimmed, matched without regard to case and replaced by their canonical
    // word, so HoldLS is stored as hold and stock as on.
    b.prompts = " DualSense ";
    b.sprint_mode = "HoldLS";
    b.vehicle_auto_center = "stock";
    auto r = write_bindings_file(dir.at("bindings.ini"), b);
    ASSERT_TRUE(r) << r.error().text();
    // The three erased actions are back as empty lists, and the lower-case rb has been merged into
    // RB, so the returned map has exactly the table's entries.
    EXPECT_EQ(r->bindings.keys.size(), 35u);
    EXPECT_EQ(r->bindings.keys.count("rb"), 0u);
    EXPECT_EQ(keys_of(r->bindings, "RB"), (std::vector<std::string>{"Mouse5", "0xA2"}));
    EXPECT_EQ(keys_of(r->bindings, "MoveUp"), (std::vector<std::string>{"W"}));
    EXPECT_TRUE(keys_of(r->bindings, "LookUp").empty());
    EXPECT_EQ(r->bindings.prompts, "playstation");
    EXPECT_EQ(r->bindings.sprint_mode, "hold");
    EXPECT_EQ(r->bindings.vehicle_auto_center, "on");

    const std::string text = dir.read("bindings.ini");
    EXPECT_NE(text.find("\nMoveUp = W\n"), std::string::npos);
    EXPECT_NE(text.find("\nSprint = none\n"), std::string::npos);
    EXPECT_NE(text.find("\nHeadlights = none\n"), std::string::npos);
    EXPECT_EQ(text.find("LookUp"), std::string::npos);
    EXPECT_NE(text.find("\nRB = Mouse5, 0xA2\n"), std::string::npos);
    EXPECT_NE(text.find("\nPrompts = playstation\n"), std::string::npos);
    EXPECT_NE(text.find("\nSprintMode = hold\n"), std::string::npos);
    EXPECT_NE(text.find("\nVehicleAutoCenter = on\n"), std::string::npos);
}

TEST(BindingsWrite, EmptyKeyMapUnbindsEverything) {
    TempDir dir;
    auto b = default_bindings();
    // An empty map is valid input and means that nothing is bound, not that the defaults should be
    // used.
    b.keys.clear();
    auto r = write_bindings_file(dir.at("bindings.ini"), b);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->bindings.keys.size(), 35u);
    for (const auto& [name, list] : r->bindings.keys) EXPECT_TRUE(list.empty()) << name;
    // Five header lines, ten settings, ten fill-in actions, Sprint and SprintMode.
    auto lines = lines_of(dir.read("bindings.ini"));
    // The extra one is the empty element after the final newline. The 23 actions that are neither
    // fill-in nor Sprint get no line, since leaving them out already reads as unbound.
    EXPECT_EQ(lines.size(), 27u + 1u);
}

TEST(BindingsWrite, FloatsInShortestPlainForm) {
    struct Case {
        float sensitivity;
        float aim;
        const char* sensitivity_line;
        const char* aim_line;
    };
    // The first two rows sit on the limits of both settings, so they also show that the ranges
    // include their ends. Small values are written without an exponent, and whole numbers without
    // a decimal point: 0.00005 rather than 5e-05, and 5 rather than 5.0.
    const Case cases[] = {
        {5.0f, 0.00005f, "Sensitivity = 5", "AimSensitivity = 0.00005"},
        {0.005f, 0.05f, "Sensitivity = 0.005", "AimSensitivity = 0.05"},
        {1.25f, 0.001f, "Sensitivity = 1.25", "AimSensitivity = 0.001"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto b = default_bindings();
        b.sensitivity = c.sensitivity;
        b.aim_sensitivity = c.aim;
        ASSERT_TRUE(write_bindings_file(dir.at("bindings.ini"), b));
        auto lines = lines_of(dir.read("bindings.ini"));
        // Indexes count from zero: five header lines come first, so Sensitivity is at 5, NativeAim
        // at 6 and AimSensitivity at 7.
        EXPECT_EQ(lines[5], c.sensitivity_line);
        EXPECT_EQ(lines[7], c.aim_line);
        auto back = read_bindings_file(dir.at("bindings.ini"));
        ASSERT_TRUE(back);
        // Exact float equality is intended, because the shortest text must still read back to the
        // identical value.
        EXPECT_EQ(back->bindings.sensitivity, c.sensitivity);
        EXPECT_EQ(back->bindings.aim_sensitivity, c.aim);
    }
}

// NaN needs its own row because it compares false with both limits: a check written as "below the
// minimum or above the maximum" would let it through. The values 0.004 and 0.00004 lie just under
// the lower limits, and infinity lies above the upper one.
TEST(BindingsWrite, RefusalsInCheckOrderWriteNothing) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers. A row's change is applied
        // to fresh defaults, so it carries just the fault it names, apart from the order row,
        // which combines three.
        void (*change)(Bindings&);
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"low sensitivity", [](Bindings& b) { b.sensitivity = 0.004f; }, "Stick sensitivity must be between 0.005 and 5.0"},
        {"high sensitivity", [](Bindings& b) { b.sensitivity = 10.0f; }, "Stick sensitivity must be between 0.005 and 5.0"},
        {"nan sensitivity", [](Bindings& b) { b.sensitivity = std::numeric_limits<float>::quiet_NaN(); }, "Stick sensitivity must be between 0.005 and 5.0"},
        {"inf aim", [](Bindings& b) { b.aim_sensitivity = std::numeric_limits<float>::infinity(); }, "1:1 Aim sensitivity must be between 0.00005 and 0.05"},
        {"low aim", [](Bindings& b) { b.aim_sensitivity = 0.00004f; }, "1:1 Aim sensitivity must be between 0.00005 and 0.05"},
        {"sprint", [](Bindings& b) { b.sprint_mode = "clickls"; }, "Sprint mode must be click, hold, tap, or holda"},
        {"prompts", [](Bindings& b) { b.prompts = ""; }, "Prompts must be auto, keys, xbox, or playstation"},
        {"centre", [](Bindings& b) { b.vehicle_auto_center = "maybe"; }, "Vehicle auto-center must be auto, off, or on"},
        {"action", [](Bindings& b) { b.keys["Jump"] = {"W"}; }, "Unknown keybind action 'Jump'"},
        {"untrimmed action", [](Bindings& b) { b.keys[" MoveUp"] = {"W"}; }, "Unknown keybind action ' MoveUp'"},
        {"key", [](Bindings& b) { b.keys["MoveUp"] = {"W", "Foo"}; }, "Unsupported key binding: Foo"},
        {"hex key", [](Bindings& b) { b.keys["LT"] = {"0xZZ"}; },
         "Invalid hex virtual key code: 0xZZ: invalid digit found in string"},
        // The settings are checked before the keys, the sensitivity before the options.
        {"order", [](Bindings& b) { b.keys["Jump"] = {}; b.prompts = "x"; b.sensitivity = 0; },
         "Stick sensitivity must be between 0.005 and 5.0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        TempDir dir;
        // Existing content makes a partial or early write visible: the checks must all be finished
        // before the target is opened for writing.
        auto path = dir.write("bindings.ini", "old\n");
        auto b = default_bindings();
        c.change(b);
        auto r = write_bindings_file(path, b);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().text(), c.text) << c.what;
        EXPECT_EQ(dir.read("bindings.ini"), "old\n") << c.what;
    }
}

TEST(BindingsWrite, MissingFoldersAreCreated) {
    TempDir dir;
    // Neither new nor deeper exists yet, so the writer has to create more than one level.
    auto path = dir.at("new/deeper/keys.ini");
    auto r = write_bindings_file(path, default_bindings());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(platform::is_file(path));
}

TEST(BindingsWrite, WriterErrorPassesThrough) {
    TempDir dir;
    // A plain file stands where the parent folder should be, so creating the folder fails. The
    // message begins with that folder's path, not with the path of the bindings file.
    dir.write("file", "x");
    auto r = write_bindings_file(dir.at("file/bindings.ini"), default_bindings());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("Creating " + dir.at("file"))) << r.error().text();
}

TEST(BindingsRead, MissingFileGivesDefaultsAndCreatesNothing) {
    TempDir dir;
    dir.write("afile", "x");
    // A file where a folder of the path should be: the bindings file is not there either.
    for (auto rel : {"bindings.ini", "no/such/folder/bindings.ini", "afile/bindings.ini"}) {
        auto path = dir.at(rel);
        auto r = read_bindings_file(path);
        ASSERT_TRUE(r) << r.error().text();
        // The exists flag is what tells a caller that these defaults did not come from a file; the
        // path is still reported as it was asked for.
        EXPECT_FALSE(r->exists);
        EXPECT_EQ(r->path, path);
        EXPECT_EQ(r->bindings, default_bindings());
        EXPECT_EQ(r->bindings.sprint_mode, "tap");
    }
    auto entries = platform::list_folder(dir.path());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);  // only afile
    EXPECT_EQ(dir.read("afile"), "x");
}

TEST(BindingsRead, CommentsAndBlankLinesOnly) {
    TempDir dir;
    // A setting behind a comment sign has no effect, so Sensitivity stays at its default and does
    // not become 3.
    EXPECT_EQ(read_text(dir, "# nothing here\n\n   \n# Sensitivity = 3\n"), empty_file_bindings());
    EXPECT_EQ(read_text(dir, ""), empty_file_bindings());
}

// Repeated lines for one action add up, so W followed by S gives both keys, but a later line whose
// whole value is none clears what was collected. Inside a list, none and empty items are skipped.
// In "Enter, none, RETURN" the last name is another form of Enter, so one key remains. A # after
// the value starts a comment, and a carriage return is trimmed with the other blanks.
TEST(BindingsRead, LinesAndTheirEffects) {
    struct Case {
        const char* text;
        const char* action;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"Headlights = none\n", "Headlights", {}},
        {"MoveUp = W\n", "Headlights", {"H"}},
        {"MoveUp = W\n", "LookUp", {}},
        {"MoveUp = W\nMoveUp = S\n", "MoveUp", {"W", "S"}},
        {"MoveUp = W\nMoveUp = none\n", "MoveUp", {}},
        {"MoveUp = w, W\n", "MoveUp", {"W"}},
        {"moveup = w\n", "MoveUp", {"W"}},
        {"A = Enter, none, RETURN\n", "A", {"Enter"}},
        {"A = ,, Enter,\n", "A", {"Enter"}},
        {"A =\n", "A", {}},
        {"  RT  =  lmb , 0x05  # fire\r\n", "RT", {"Mouse1", "0x05"}},
        {"Focus = OFF\n", "Focus", {}},
        {"Focus = unbound, mb4\n", "Focus", {"Mouse4"}},
    };
    for (const auto& c : cases) {
        // A new folder for each row keeps one row's file from influencing the next.
        TempDir dir;
        auto b = read_text(dir, c.text);
        EXPECT_EQ(keys_of(b, c.action), c.keys) << c.text;
    }
}

TEST(BindingsRead, Settings) {
    TempDir dir;
    // Setting names match in any letter case and switches take several words, such as off, no and
    // false. SprintMode appears twice and the later line wins. Enabled is accepted with any word
    // and changes nothing.
    auto b = read_text(dir,
                       "sensitivity = 10\n"
                       "AIMSENSITIVITY = 1e-3\n"
                       "NativeAim = off\n"
                       "InvertY = yes\n"
                       "MenuMouse = 0\n"
                       "Prompts = kb\n"
                       "KeyboardDriving = false\n"
                       "VehicleAutoCenter = never\n"
                       "NativeActions = no\n"
                       "WheelWeaponSwitch = On\n"
                       "SprintMode = tapa\n"
                       "SprintMode = holda\n"
                       "Enabled = maybe\n");
    EXPECT_EQ(b.sensitivity, 10.0f);
    EXPECT_EQ(b.aim_sensitivity, 0.001f);
    EXPECT_FALSE(b.native_aim);
    EXPECT_TRUE(b.invert_y);
    EXPECT_FALSE(b.menu_mouse);
    EXPECT_EQ(b.prompts, "keys");
    EXPECT_FALSE(b.keyboard_driving);
    EXPECT_EQ(b.vehicle_auto_center, "off");
    EXPECT_FALSE(b.native_actions);
    EXPECT_TRUE(b.wheel_weapon_switch);
    EXPECT_EQ(b.sprint_mode, "holda");

    // Read as it is, refused when saved unchanged.
    auto w = write_bindings_file(dir.at("bindings.ini"), b);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text(), "Stick sensitivity must be between 0.005 and 5.0");
}

TEST(BindingsRead, Enabled) {
    TempDir dir;
    // The name is recognised, so it is no unknown binding, but its value is not checked and leaves
    // no trace in the result.
    EXPECT_EQ(read_text(dir, "Enabled = maybe\n"), empty_file_bindings());
}

TEST(BindingsRead, NumberForms) {
    struct Case {
        const char* value;
        float expected;
    };
    // A leading plus, a missing digit on one side of the point and an exponent are all allowed.
    const Case cases[] = {{"+0.5", 0.5f}, {".25", 0.25f}, {"2.", 2.0f}, {"5E-1", 0.5f}, {"0.135", 0.135f}};
    for (const auto& c : cases) {
        TempDir dir;
        auto b = read_text(dir, std::string("Sensitivity = ") + c.value + "\n");
        EXPECT_EQ(b.sensitivity, c.expected) << c.value;
    }
}

TEST(BindingsRead, RefusalsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // clang-format off
    const Case cases[] = {
        {"MoveUp W\n", "bindings.ini line 1: expected Key = Value"},
        {"# one\n\n# three\n\n\n\nFoo = 1\n", "bindings.ini line 7: unknown binding 'Foo'"},
        {"\xef\xbb\xbfSensitivity = 1\n", "bindings.ini line 1: unknown binding '\xef\xbb\xbfSensitivity'"},
        {"\xef\xbb\xbf# comment\n", "bindings.ini line 1: expected Key = Value"},
        {"Sensitivity = 0\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = -1\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = inf\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = nan\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = 1e40\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = 1e-60\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity = 0x10\n", "bindings.ini line 1: invalid Sensitivity"},
        {"Sensitivity =\n", "bindings.ini line 1: invalid Sensitivity"},
        {"\r\nAimSensitivity = .\r\n", "bindings.ini line 2: invalid AimSensitivity"},
        {"NativeAim = y\n", "bindings.ini line 1: invalid NativeAim"},
        {"invertY = 2\n", "bindings.ini line 1: invalid InvertY"},
        {"MenuMouse =\n", "bindings.ini line 1: invalid MenuMouse"},
        {"KeyboardDriving = t\n", "bindings.ini line 1: invalid KeyboardDriving"},
        {"NativeActions = x\n", "bindings.ini line 1: invalid NativeActions"},
        {"WheelWeaponSwitch = x\n", "bindings.ini line 1: invalid WheelWeaponSwitch"},
        {"Prompts = switch\n", "bindings.ini line 1: invalid Prompts"},
        {"VehicleAutoCenter = maybe\n", "bindings.ini line 1: invalid VehicleAutoCenter"},
        {"SprintMode = clickls\n", "bindings.ini line 1: invalid SprintMode"},
        {"MoveUp = W\nMoveDown = S, Foo\n", "bindings.ini line 2: invalid key: Unsupported key binding: Foo"},
        {"RT = 0x\n", "bindings.ini line 1: invalid key: Invalid hex virtual key code: 0x: cannot parse integer from empty string"},
        {"RT = 0xFF\n", "bindings.ini line 1: invalid key: Virtual key code must be between 0x01 and 0xFE: 0xFF"},
        {"Jump = Space\n", "bindings.ini line 1: unknown binding 'Jump'"},
        {" = 1\n", "bindings.ini line 1: unknown binding ''"},
    };
    // clang-format on
    for (const auto& c : cases) {
        TempDir dir;
        auto path = dir.write("bindings.ini", c.text);
        auto r = read_bindings_file(path);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().text(), c.error) << c.text;
        // A refused file is left exactly as it was, so its owner can still correct it by hand.
        EXPECT_EQ(dir.read("bindings.ini"), c.text);
    }
}

TEST(BindingsRead, OtherFailuresComeUnderReading) {
    TempDir dir;
    // The byte 0xFF never occurs in valid UTF-8. The text is refused as a whole, so the message
    // names the path and no line.
    auto path = dir.write("bindings.ini", "MoveUp = W\xff\n");
    auto r = read_bindings_file(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Reading " + path + ": stream did not contain valid UTF-8");

    // A folder at that path is not a missing file, so it must give an error and not the defaults.
    // The system's wording differs by platform, hence the check of just the prefix and the error
    // number marker.
    auto folder = dir.mkdir("folder.ini");
    auto f = read_bindings_file(folder);
    ASSERT_FALSE(f);
    EXPECT_TRUE(f.error().text().starts_with("Reading " + folder + ": ")) << f.error().text();
    EXPECT_NE(f.error().text().find("(os error "), std::string::npos) << f.error().text();
}

}  // namespace
