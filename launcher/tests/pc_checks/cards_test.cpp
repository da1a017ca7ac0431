// The rules of each card, from fixed facts and fixed answers of the system.

#include <gtest/gtest.h>

#include <map>

#include "pc_checks/pc_checks.hpp"
#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace pc_checks;
using S = CheckStatus;

// Answers of the system as a test sets them.
struct FakeSystem {
    // When false, the registry probe hands back a default RegistryRead, which the cards below
    // report as "Could not be read." or its like. It stands for a failed read, which is a
    // different case from a value that is simply absent.
    bool reg_runs = true;
    // The probe looks up by value name alone and drops the key path, so these tests do not notice
    // which registry key a card asks for.
    std::map<std::string, std::string> registry;  // value name -> data
    // Looked up by the exact string the card passes, so a row must spell it the same way: "C:\\"
    // for a pagefile drive, but the whole cache folder path for the memory card.
    std::map<std::string, double> free_gb;        // path -> free GiB
    std::optional<int> nvprofile_exit;            // none: the runtime cannot be started
    std::optional<std::string> system_drive;
    // Mutable because probes() is const: its lambda sees this object as const and still has to
    // append here.
    mutable std::vector<std::string> free_asked;

    // The lambdas hold this object's address, so it must outlive the returned probes. Registry,
    // free space and exit code are looked up when a probe is called, but system_drive is copied
    // here and has to be set beforehand.
    PcProbes probes() const {
        PcProbes p;
        p.registry = [this](const std::string&, const std::string& name) {
            if (!reg_runs) return RegistryRead{};
            auto found = registry.find(name);
            // A successful read with no data means the value does not exist. Cards treat that
            // differently: the pagefile card calls it unreadable, while the scheduling card takes
            // it as switched off.
            return RegistryRead{true, found == registry.end() ? std::nullopt : std::optional(found->second)};
        };
        p.drive_free_gb = [this](const std::string& path) -> std::optional<double> {
            // Recorded before the lookup, so a drive that gives no answer still shows up in the
            // list. The "no drive reports" row depends on this.
            free_asked.push_back(path);
            auto found = free_gb.find(path);
            if (found == free_gb.end()) return std::nullopt;
            return found->second;
        };
        p.runtime_nvprofile = [this](const std::string&, const std::string&) { return nvprofile_exit; };
        p.system_drive = system_drive;
        return p;
    }
};

// A baseline with a usable GPU that each test then bends. The driver version is left unset, so a
// test that wants the driver card has to fill it in.
PcFacts nvidia(double vram = 8, std::size_t adapters = 1) {
    PcFacts f;
    f.adapter_count = adapters;
    f.gpu_name = "NVIDIA GeForce RTX 4060";
    f.vram_gb = vram;
    f.vendor_id = vendor_nvidia;
    f.ram_gb = 32;
    // An empty list means the processes were read and none matter here. Leaving the optional unset
    // would mean they could not be read, which turns the remappers card into "Could not be
    // checked."
    f.running = std::vector<std::string>{};
    return f;
}

// The card's status, detail, fix label and flags in one line, for tables.
std::string shown(const std::optional<PcCheck>& c) {
    // A card that is left out is a different result from an info card, so it gets a text that no
    // real card line can equal.
    if (!c) return "<none>";
    // A missing fix prints as "-", and the flags are printed only when set. An expected text
    // without "admin" or "reboot" therefore also asserts that those flags are false. The id and
    // title are not part of the line.
    return std::string(status_name(c->status)) + " | " + c->detail + " | " + c->fix.value_or("-") +
           (c->admin ? " | admin" : "") + (c->reboot ? " | reboot" : "");
}

TEST(NumberText, ExactHalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        const char* whole;
        const char* tenths;
    };
    // clang-format off
    const Case cases[] = {
        {0.5, "0", "0.5"},     {1.5, "2", "1.5"},   {2.5, "2", "2.5"},     {19.5, "20", "19.5"},
        {20.5, "20", "20.5"},  {0.25, "0", "0.2"},  {0.75, "1", "0.8"},    {19.25, "19", "19.2"},
        {19.6, "20", "19.6"},  {19.96, "20", "20.0"}, {7.999, "8", "8.0"}, {0.0, "0", "0.0"},
        {12.0, "12", "12.0"},  {15.9999, "16", "16.0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(whole_number_text(c.value), c.whole) << c.value;
        EXPECT_EQ(one_decimal_text(c.value), c.tenths) << c.value;
    }
}

TEST(GpuCard, VendorAndName) {
    auto amd = nvidia(16);
    amd.vendor_id = vendor_amd;
    amd.gpu_name = "AMD Radeon RX 7800 XT";
    // 2.5 is an exact tie, so the card below says 2 GB and not 3.
    auto intel = nvidia(2.5);
    intel.vendor_id = vendor_intel;
    intel.gpu_name = "Intel(R) Arc(TM) A380";
    // Vendor and memory stay filled in, which shows that an empty name alone is enough to turn the
    // card into "Could not be read."
    auto unnamed = nvidia();
    unnamed.gpu_name = "";

    // The two memory sizes are ties that round in opposite directions: 7.5 goes up to 8 and 6.5
    // goes down to 6.
    EXPECT_EQ(shown(gpu_card(nvidia(7.5))), "ok | NVIDIA GeForce RTX 4060 \u00B7 8 GB VRAM | -");
    EXPECT_EQ(shown(gpu_card(nvidia(6.5))), "ok | NVIDIA GeForce RTX 4060 \u00B7 6 GB VRAM | -");
    EXPECT_EQ(shown(gpu_card(amd)),
              "warn | AMD Radeon RX 7800 XT \u00B7 16 GB VRAM. SORVANE is tuned and tested on NVIDIA only; AMD cards "
              "often crash in the shader compiler. Ashmoor has a separate AMD build. | Open Ashmoor releases");
    EXPECT_EQ(shown(gpu_card(intel)),
              "warn | Intel(R) Arc(TM) A380 \u00B7 2 GB VRAM. SORVANE is tuned and tested on NVIDIA only. | -");
    EXPECT_EQ(shown(gpu_card(unnamed)), "info | Could not be read. | -");
    EXPECT_EQ(shown(gpu_card(PcFacts{})), "info | Could not be read. | -");
}

TEST(DriverCard, VersionRule) {
    struct Case {
        std::optional<DriverVersion> version;
        std::string shown;
    };
    const std::string older =
        " Older than 572.16: update for DLSS 4 / Frame Generation and fewer driver resets. | "
        "Get the latest driver";
    const Case cases[] = {
        {std::nullopt, "<none>"},
        {DriverVersion{572, 16}, "ok | Version 572.16. | -"},
        {DriverVersion{573, 0}, "ok | Version 573.00. | -"},
        {DriverVersion{600, 2}, "ok | Version 600.02. | -"},
        {DriverVersion{572, 15}, "warn | Version 572.15." + older},
        {DriverVersion{572, 5}, "warn | Version 572.05." + older},
        {DriverVersion{566, 36}, "warn | Version 566.36." + older},
        {DriverVersion{571, 99}, "warn | Version 571.99." + older},
    };
    for (const auto& c : cases) {
        auto facts = nvidia();
        facts.driver_version = c.version;
        EXPECT_EQ(shown(driver_card(facts)), c.shown);
    }
}

// The band is chosen from the unrounded memory, but the text shows the rounded figure. So 6.99 is
// labelled 7 GB and still gets the advice for 6 GB cards, while 7.0 has the same label and needs
// Series S only. Likewise 10.99 is labelled 11 GB but gets a recommendation, and 11.0 gets no
// card.
TEST(PresetCard, VideoMemoryBands) {
    const std::string six =
        "Series S and Texture Detail \u22122 levels (fixes textures staying black or blurry on 6 GB "
        "cards)";
    // The settings are compared with their exact spelling: "2 Levels Down" and "Series-S" both
    // count as not matching. The texture value matters only in the lower band, which is why
    // "anything" passes at 8 GB.
    struct Case {
        double vram;
        const char* console;
        const char* texture;
        std::string shown;
    };
    const Case cases[] = {
        {0, "series-s", "default", "<none>"},
        {11.0, "series-x", "default", "<none>"},
        {16.0, "series-x", "default", "<none>"},
        {6.0, "series-s", "2 levels down", "ok | Matches the recommendation for 6 GB: " + six + ". | -"},
        {6.0, "series-s", "default", "warn | Recommended for 6 GB: " + six + ". | Apply recommended"},
        {6.0, "series-x", "2 levels down", "warn | Recommended for 6 GB: " + six + ". | Apply recommended"},
        {6.5, "series-s", "2 levels down", "ok | Matches the recommendation for 6 GB: " + six + ". | -"},
        {4.0, "series-s", "2 Levels Down", "warn | Recommended for 4 GB: " + six + ". | Apply recommended"},
        {6.99, "series-s", "2 levels down", "ok | Matches the recommendation for 7 GB: " + six + ". | -"},
        {7.0, "series-s", "default", "ok | Matches the recommendation for 7 GB: Series S. | -"},
        {8.0, "series-s", "2 levels down", "ok | Matches the recommendation for 8 GB: Series S. | -"},
        {8.0, "series-s", "anything", "ok | Matches the recommendation for 8 GB: Series S. | -"},
        {8.0, "series-x", "default", "warn | Recommended for 8 GB: Series S. | Apply recommended"},
        {10.99, "Series-S", "default", "warn | Recommended for 11 GB: Series S. | Apply recommended"},
    };
    // The card depends on facts and the two setting texts alone, so no fake system is needed here.
    for (const auto& c : cases)
        EXPECT_EQ(shown(preset_card(nvidia(c.vram), c.console, c.texture)), c.shown) << c.vram << " " << c.console;
}

// The commit limit in the text is RAM plus the largest maximum: 16 GB and 8192 MB give 24. Two
// demands show in the rows. 20 GB with 16 GB RAM and 36 GB with no RAM reading both just pass at a
// total of 36, yet 8 GB with 32 GB RAM fails at a total of 40, because the file itself is too
// small.
TEST(PagefileCard, CustomSizes) {
    const std::string small =
        "bad | Custom and small (up to {} GB; commit limit ~{} GB). The game and shader compiler "
        "can crash with os error 1455 / 0xC0000409 when commit runs out. | Set to System Managed "
        "| admin | reboot";
    // Each find returns the first placeholder still left, so the two replacements must run in this
    // order: the first fills the size and the second the commit limit.
    auto small_text = [&](int up_to, int commit) {
        std::string s = small;
        s.replace(s.find("{}"), 2, std::to_string(up_to));
        s.replace(s.find("{}"), 2, std::to_string(commit));
        return s;
    };
    // Sizes in the paging text are in MB and are cut down to whole GB for display: 20479 MB shows
    // as 19, and with 16 GB RAM as a limit of 35. Entries are separated by the two characters \0,
    // a backslash and a zero, not by a null byte. A value holding only blank entries means the
    // pagefile is turned off.
    struct Case {
        const char* paging;
        double ram_gb;
        std::string shown;
    };
    const Case cases[] = {
        {"C:\\pagefile.sys 4096 8192", 16, small_text(8, 24)},
        {"C:\\pagefile.sys 4096 8192", 32, small_text(8, 40)},
        {"C:\\pagefile.sys 16384 32768", 16, "ok | Custom, up to 32 GB. | -"},
        // 16 GiB of RAM needs 20480 MB; 32 GiB or more needs 16384 MB.
        {"C:\\pagefile.sys 1024 20480", 16, "ok | Custom, up to 20 GB. | -"},
        {"C:\\pagefile.sys 1024 20479", 16, small_text(19, 35)},
        {"C:\\pagefile.sys 1024 16384", 64, "ok | Custom, up to 16 GB. | -"},
        // Below 16 GiB the requirement grows; no RAM reading counts as none.
        {"C:\\pagefile.sys 1024 32768", 0, small_text(32, 32)},
        {"C:\\pagefile.sys 1024 36864", 0, "ok | Custom, up to 36 GB. | -"},
        // The largest maximum over all entries; "+" sizes count, other tokens are ignored.
        {"C:\\pagefile.sys 1024 2048\\0D:\\pagefile.sys +4096 +20480", 16, "ok | Custom, up to 20 GB. | -"},
        {"C:\\pagefile.sys 1024 max 2048 MB", 16, small_text(2, 18)},
        {"  \\0 \\0", 16,
         "bad | Turned off. The game needs one: crashes with os error 1455 are likely. | Set to System Managed | admin "
         "| reboot"},
    };
    for (const auto& c : cases) {
        // A fresh system for each row keeps the list of asked paths from carrying over into the
        // next check.
        FakeSystem sys;
        sys.registry["PagingFiles"] = c.paging;
        auto facts = nvidia();
        facts.ram_gb = c.ram_gb;
        EXPECT_EQ(shown(pagefile_card(facts, sys.probes())), c.shown) << c.paging << " with " << c.ram_gb;
        // With custom sizes, or with the pagefile turned off, the verdict comes from the sizes and
        // RAM alone, so no drive may be asked for its free space.
        EXPECT_TRUE(sys.free_asked.empty()) << c.paging;
    }
}

// An entry without sizes or with "0 0" is system managed, and one such entry decides for the whole
// value. The card then collects drives, asks each for free space and judges the one with the most.
// "?:" names no drive, so the drives come from ExistingPageFiles, next from SystemDrive, and
// finally C: is assumed.
TEST(PagefileCard, SystemManagedLooksAtTheFreeSpaceOfItsDrives) {
    const std::string fine = "ok | System managed: Windows grows it when the game needs more memory. | -";
    // The drive with 19.96 GB free is reported as "only 20.0 GB", because the limit of 20 is
    // tested on the unrounded number. This warning carries no fix label.
    auto low = [](const char* gb, const char* drive) {
        return std::string("warn | System managed, but only ") + gb + " GB free on " + drive +
               " \u2014 Windows needs ~20 GB free to grow the pagefile or the game can crash with os error 1455. | -";
    };
    struct Case {
        const char* why;
        const char* paging;
        // Unset leaves ExistingPageFiles out of the registry, while an empty text stores a value
        // that names no drive. Both lead on to the SystemDrive fallback.
        std::optional<std::string> existing;
        // With equal space the later drive is named: C: and D: at 10 each report D:. A drive
        // missing from this map gives no reading, and when none reports the card stays ok instead
        // of warning on a guess.
        std::map<std::string, double> free;
        // "e:" is accepted and asked as "E:\\". A text that is no drive, such as an unexpanded
        // variable, falls through to C:.
        std::optional<std::string> system_drive;
        // Both content and order are compared. Letters are raised to upper case and a drive is
        // asked once, so F: and f: in one value give a single "F:\\". The custom E: entry beside
        // them is not asked.
        std::vector<std::string> asked;
        std::string shown;
    };
    // clang-format off
    const Case cases[] = {
        {"zero sizes", "C:\\pagefile.sys 0 0", std::nullopt, {{"C:\\", 50}}, std::nullopt, {"C:\\"}, fine},
        {"no sizes", "d:\\pagefile.sys", std::nullopt, {{"D:\\", 19.25}}, std::nullopt, {"D:\\"}, low("19.2", "D:")},
        {"all drives reads the existing files", "?:\\pagefile.sys", "\\??\\C:\\pagefile.sys\\0\\??\\D:\\pagefile.sys",
         {{"C:\\", 50}, {"D:\\", 5}}, std::nullopt, {"C:\\", "D:\\"}, fine},
        {"the drive with most space counts", "?:\\pagefile.sys", "C:\\pagefile.sys\\0D:\\pagefile.sys",
         {{"C:\\", 5}, {"D:\\", 19.96}}, std::nullopt, {"C:\\", "D:\\"}, low("20.0", "D:")},
        {"equal space names the later drive", "C:\\pagefile.sys 0 0\\0D:\\pagefile.sys 0 0", std::nullopt,
         {{"C:\\", 10}, {"D:\\", 10}}, std::nullopt, {"C:\\", "D:\\"}, low("10.0", "D:")},
        {"one system-managed entry makes the whole value so; custom entries add no drive",
         "E:\\pagefile.sys 1024 2048\\0F:\\pagefile.sys 0 0\\0f:\\other.sys", std::nullopt, {{"F:\\", 12.5}},
         std::nullopt, {"F:\\"}, low("12.5", "F:")},
        {"no drive found: SystemDrive", "?:\\pagefile.sys", std::nullopt, {{"E:\\", 3}}, "e:", {"E:\\"},
         low("3.0", "E:")},
        {"no drive found and no SystemDrive: C:", "?:\\pagefile.sys", "", {{"C:\\", 1}}, std::nullopt, {"C:\\"},
         low("1.0", "C:")},
        {"a SystemDrive that names no drive: C:", "\\\\server\\pagefile.sys 0 0", std::nullopt, {{"C:\\", 1}},
         "%SystemDrive%", {"C:\\"}, low("1.0", "C:")},
        {"no drive reports", "C:\\pagefile.sys 0 0", std::nullopt, {}, std::nullopt, {"C:\\"}, fine},
        {"exactly 20 GiB is enough", "C:\\pagefile.sys 0 0", std::nullopt, {{"C:\\", 20.0}}, std::nullopt, {"C:\\"},
         fine},
    };
    // clang-format on
    for (const auto& c : cases) {
        FakeSystem sys;
        sys.registry["PagingFiles"] = c.paging;
        // Written only when the row has one, because a present empty value and an absent value are
        // separate cases in the table.
        if (c.existing) sys.registry["ExistingPageFiles"] = *c.existing;
        sys.free_gb = c.free;
        // Must come before probes(), which copies this field.
        sys.system_drive = c.system_drive;
        EXPECT_EQ(shown(pagefile_card(nvidia(), sys.probes())), c.shown) << c.why;
        EXPECT_EQ(sys.free_asked, c.asked) << c.why;
    }
}

// For this card an absent value and a failed read end in the same text, unlike the GPU preference
// and scheduling cards, where an absent value counts as a setting that is not made.
TEST(PagefileCard, UnreadableValue) {
    FakeSystem no_value;
    EXPECT_EQ(shown(pagefile_card(nvidia(), no_value.probes())), "info | Could not be read. | -");
    FakeSystem no_reg;
    no_reg.reg_runs = false;
    // With a working read this value would give the ok card, since no drive reports its space. The
    // info result therefore comes from the failed read alone.
    no_reg.registry["PagingFiles"] = "C:\\pagefile.sys 0 0";
    EXPECT_EQ(shown(pagefile_card(nvidia(), no_reg.probes())), "info | Could not be read. | -");
}

TEST(RuntimeCards, NvprofileGpuPreferenceAndScheduling) {
    testing_support::TempDir dir;
    settings::Config config;
    // The file can be empty, but it has to exist: the runtime and GPU preference cards are left
    // out when the executable is not there.
    config.paths.keln_exe = dir.write("KELN/sorvane.exe", "");
    settings::Config missing_exe;
    // This path is only composed and no file is written, so it stands for a configured runtime
    // that has gone.
    missing_exe.paths.keln_exe = dir.at("KELN/absent.exe");

    // Only 0 and 2 carry a verdict: 0 means the heap is raised and 2 that it is at its default.
    // Other codes, including -1 for a run that was stopped, show "Could not be checked.", and a
    // runtime that does not start gives no card.
    struct Nv {
        std::optional<int> exit;
        std::string shown;
    };
    // clang-format off
    const Nv nv[] = {
        {0, "ok | The driver's shader heap is raised for sorvane.exe (fewer 0x887A0005 device resets). | -"},
        {2, "warn | The driver's shader heap is at its default 512 MB: 8 GB cards can hit 0x887A0005 device resets. | "
            "Apply NVIDIA profile | admin"},
        {3, "info | Could not be checked. | -"},
        {1, "info | Could not be checked. | -"},
        {-1, "info | Could not be checked. | -"},  // stopped at its time limit
        {std::nullopt, "<none>"},                  // cannot be started
    };
    // clang-format on
    for (const auto& c : nv) {
        FakeSystem sys;
        sys.nvprofile_exit = c.exit;
        EXPECT_EQ(shown(nvprofile_card(nvidia(), sys.probes(), config, dir.path())), c.shown);
    }
    FakeSystem ok;
    // An exit code of 0 would normally produce the ok card, so the two missing cards below are due
    // to the vendor and the absent file, not to the probe.
    ok.nvprofile_exit = 0;
    auto amd = nvidia();
    amd.vendor_id = vendor_amd;
    EXPECT_FALSE(nvprofile_card(amd, ok.probes(), config, dir.path()));
    EXPECT_FALSE(nvprofile_card(nvidia(), ok.probes(), missing_exe, dir.path()));

    const std::string exe = config.paths.keln_exe;
    const std::string several =
        "warn | This PC has more than one GPU. Windows may run the game on the integrated one "
        "(very slow, or 0xC0000409 crashes). | Use High performance GPU";
    // The setting is found among others in the same text, so another entry before GpuPreference=2
    // does no harm. A preference of 1 and an absent value both warn, and a failed read gives info
    // even though the data is there.
    struct Pref {
        std::optional<std::string> data;
        bool reg_runs;
        std::string shown;
    };
    const Pref prefs[] = {
        {"GpuPreference=2;", true, "ok | Set to High performance. | -"},
        {"SwapEffectUpgradeEnable=1;GpuPreference=2;", true, "ok | Set to High performance. | -"},
        {"GpuPreference=1;", true, several},
        {std::nullopt, true, several},
        {"GpuPreference=2;", false, "info | Could not be read. | -"},
    };
    for (const auto& c : prefs) {
        FakeSystem sys;
        sys.reg_runs = c.reg_runs;
        // Here the value name is the full path of the runtime executable, so the card has to look
        // it up under exactly the configured path.
        if (c.data) sys.registry[exe] = *c.data;
        // Two adapters are needed for this card to appear; the check after the loop shows that one
        // adapter leaves it out.
        EXPECT_EQ(shown(gpupref_card(nvidia(8, 2), sys.probes(), config)), c.shown) << c.data.value_or("<none>");
    }
    FakeSystem any;
    EXPECT_FALSE(gpupref_card(nvidia(8, 1), any.probes(), config));
    EXPECT_FALSE(gpupref_card(nvidia(8, 2), any.probes(), missing_exe));

    const std::string off = "warn | Off: DLSS Frame Generation cannot run without it. | Turn on | admin | reboot";
    // The data is read as a whole hexadecimal number: surrounding blanks, a plus sign and a
    // repeated 0x are accepted, but "0x12" is not 2 just because it ends in 2. Text without a
    // number, such as "0x" or "two", counts as off, as does an absent value.
    struct Hags {
        std::optional<std::string> data;
        bool reg_runs;
        std::string shown;
    };
    const Hags hags[] = {
        {"0x2", true, "ok | On (needed for DLSS Frame Generation). | -"},
        {"  0x0x2 ", true, "ok | On (needed for DLSS Frame Generation). | -"},
        {"+2", true, "ok | On (needed for DLSS Frame Generation). | -"},
        {"0x1", true, off},
        {"0x12", true, off},
        {"0x", true, off},
        {"two", true, off},
        {std::nullopt, true, off},
        {"0x2", false, "info | Could not be read. | -"},
    };
    for (const auto& c : hags) {
        FakeSystem sys;
        sys.reg_runs = c.reg_runs;
        if (c.data) sys.registry["HwSchMode"] = *c.data;
        EXPECT_EQ(shown(hags_card(nvidia(), sys.probes())), c.shown) << c.data.value_or("<none>");
    }
    FakeSystem on;
    // This value would give the ok card for the baseline GPU, so its absence below comes from the
    // vendor alone.
    on.registry["HwSchMode"] = "0x2";
    EXPECT_FALSE(hags_card(amd, on.probes()));
}

// One folder is filled step by step, and each check relies on what the steps before it left
// behind. The order of the statements matters: first no folder is chosen, then an empty one, then
// one file, and at last both.
TEST(GameFilesCard, TheFilesTheGameChecks) {
    testing_support::TempDir dir;
    settings::Config config;
    EXPECT_EQ(shown(gamefiles_card(config)),
              "info | Choose the game folder in Settings \u2192 Game & Paths first. | -");

    config.paths.game_dir = dir.mkdir("game");
    EXPECT_EQ(shown(gamefiles_card(config)),
              "bad | Missing: appdata0.rpf next to game_scarlett_master.exe, data\\ttdb\\graphics\\ttdb_graphics.ttpf. "
              "Re-copy your game dump. | -");
    dir.write("game/appdata0.rpf", "");
    // The check must ask for a regular file, because mere existence would accept this folder and
    // report the game as complete.
    dir.mkdir("game/data/ttdb/graphics/ttdb_graphics.ttpf");  // a folder of that name is no file
    EXPECT_EQ(shown(gamefiles_card(config)),
              "bad | Missing: data\\ttdb\\graphics\\ttdb_graphics.ttpf. Re-copy your game dump. | -");
    (void)platform::remove_empty_folder(dir.at("game/data/ttdb/graphics/ttdb_graphics.ttpf"));
    // Works only after the folder of the same name has been removed, since both cannot exist at
    // one path. The file is empty, so the card looks at presence and not at content.
    dir.write("game/data/ttdb/graphics/ttdb_graphics.ttpf", "");
    EXPECT_EQ(shown(gamefiles_card(config)), "ok | The files the game checks at start are there. | -");
}

// Names in the text follow the card's own order, not that of the process list, and a tool with two
// matching processes is named once. The two cards judge the same list independently: a match for
// one does not show up in the other.
TEST(ProcessCards, RemappersAndOverlays) {
    const std::string advice =
        " running: it can swap triggers and bumpers or send each button twice. Close it while "
        "playing (SORVANE reads Xbox, PlayStation and most pads directly). | -";
    const std::string overlay =
        " running: its overlay can crash Frame Generation or cost frames. Close it if you have "
        "problems. | -";
    struct Case {
        // An unset list means the processes could not be read. The remappers card then says so,
        // while the overlays card is left out, just as it is when nothing matches.
        std::optional<std::vector<std::string>> running;
        std::string remappers;
        std::string overlays;
    };
    // clang-format off
    const Case cases[] = {
        {std::vector<std::string>{"explorer.exe"},
         "ok | None running. If buttons still feel swapped, turn off Steam Input for SORVANE (when added to Steam) and "
         "the controller's own remap app (e.g. SCUF). | -",
         "<none>"},
        {std::vector<std::string>{"rewasdengine.exe", "rewasd.exe", "ds4windows.exe"}, "warn | DS4Windows, reWASD" + advice,
         "<none>"},
        {std::vector<std::string>{"antimicrox.exe", "x360ce.exe", "dsx.exe", "joytokey.exe", "rtss.exe"},
         "warn | DSX, x360ce, JoyToKey, AntiMicroX" + advice, "warn | RivaTuner Statistics Server" + overlay},
        {std::vector<std::string>{"msiafterburner.exe", "rtss.exe", "rewasdengine.exe"}, "warn | reWASD" + advice,
         "warn | RivaTuner Statistics Server, MSI Afterburner" + overlay},
        {std::nullopt, "info | Could not be checked. | -", "<none>"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto facts = nvidia();
        facts.running = c.running;
        EXPECT_EQ(shown(remappers_card(facts)), c.remappers);
        EXPECT_EQ(shown(overlays_card(facts)), c.overlays);
    }
}

// RAM and cache drive each add a sentence, and either one can turn the card to warn. A RAM reading
// of 0 counts as unknown and adds nothing, so with no cache folder the detail is empty. Limits are
// tested before rounding: 14.9 warns although it prints as 15, and 19.6 warns although it prints
// as 20.
TEST(MemoryCard, RamAndCacheDrive) {
    const std::string low_ram =
        " GB RAM: 16 GB or more is needed; keep the pagefile System Managed and close other apps.";
    struct Case {
        double ram;
        const char* cache;
        // Unset means the drive gives no reading. The disk sentence is then dropped and the card
        // is judged by RAM alone.
        std::optional<double> free;
        std::string shown;
    };
    const Case cases[] = {
        {0, "", std::nullopt, "ok |  | -"},
        {31.9, "", std::nullopt, "ok | 32 GB RAM. | -"},
        {15.0, "", std::nullopt, "ok | 15 GB RAM. | -"},
        {14.9, "", std::nullopt, "warn | 15" + low_ram + " | -"},
        {32, "D:\\cache", 19.6,
         "warn | 32 GB RAM. Only 20 GB free on the shader cache drive: keep at least 20 GB free. | -"},
        {32, "D:\\cache", 20.0, "ok | 32 GB RAM. 20 GB free on the shader cache drive. | -"},
        {8, "D:\\cache", 120.5, "warn | 8" + low_ram + " 120 GB free on the shader cache drive. | -"},
        {0, "D:\\cache", 2.5, "warn | Only 2 GB free on the shader cache drive: keep at least 20 GB free. | -"},
        {32, "D:\\cache", std::nullopt, "ok | 32 GB RAM. | -"},
    };
    for (const auto& c : cases) {
        FakeSystem sys;
        if (c.free) sys.free_gb[c.cache] = *c.free;
        auto facts = nvidia();
        facts.ram_gb = c.ram;
        settings::Config config;
        config.paths.cache_dir = c.cache;
        EXPECT_EQ(shown(memory_card(facts, sys.probes(), config)), c.shown) << c.ram << " " << c.cache;
        // An empty cache folder must not reach the probe, and a set one is asked for exactly once.
        EXPECT_EQ(sys.free_asked.size(), std::string(c.cache).empty() ? 0u : 1u);
    }
}

std::vector<std::string> ids(const std::vector<PcCheck>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(c.id);
    return out;
}

// Pins the order of the list and which cards need a GPU. The facts are picked so that every
// optional card has a reason to appear: two adapters for gpupref, a driver version for driver, 8
// GB for preset and a matching process for overlays.
TEST(AllCards, OrderAndWhatALackingPcLeavesOut) {
    testing_support::TempDir dir;
    settings::Config config;
    // Without a real file here, the nvprofile and gpupref cards would drop out of the first list.
    config.paths.keln_exe = dir.write("KELN/sorvane.exe", "");
    FakeSystem sys;
    sys.nvprofile_exit = 0;
    // HwSchMode is left out on purpose of the count: an absent value still yields the hags card,
    // as a warning.
    sys.registry["PagingFiles"] = "?:\\pagefile.sys";
    auto facts = nvidia(8, 2);
    facts.driver_version = DriverVersion{572, 16};
    facts.running = std::vector<std::string>{"rtss.exe"};
    EXPECT_EQ(ids(build_pc_checks(facts, sys.probes(), config, dir.at("KELN"), "series-s", "default")),
              (std::vector<std::string>{"gpu", "driver", "preset", "pagefile", "nvprofile", "gpupref", "hags",
                                        "gamefiles", "shaders", "remappers", "overlays", "memory"}));

    // No usable GPU: only the cards that need none.
    EXPECT_EQ(ids(build_pc_checks(PcFacts{}, sys.probes(), config, dir.at("KELN"), "series-s", "default")),
              (std::vector<std::string>{"gpu", "pagefile", "gamefiles", "shaders", "remappers", "memory"}));
}

TEST(AllCards, JsonForm) {
    // The four entries cover the four status words, a set and an unset fix, an empty detail and
    // both flag values.
    auto checks = std::vector<PcCheck>{
        {"hags", "Hardware-accelerated GPU scheduling", S::warn, "Off: DLSS Frame Generation cannot run without it.",
         "Turn on", true, true},
        {"memory", "Memory and disk", S::ok, "", std::nullopt, false, false},
        {"gpu", "Graphics card", S::info, "Could not be read.", std::nullopt, false, false},
        {"shaders", "Shader replacements", S::bad, "x", "Remove foreign shaders", false, false},
    };
    // Comparing the dumped text also pins the key order and the types. An unset fix has to be
    // written as null and an empty detail as "", so a reader finds the same seven keys in each
    // entry.
    EXPECT_EQ(
        pc_checks_to_json(checks).dump(),
        R"([{"id":"hags","title":"Hardware-accelerated GPU scheduling","status":"warn",)"
        R"("detail":"Off: DLSS Frame Generation cannot run without it.","fix":"Turn on","admin":true,"reboot":true},)"
        R"({"id":"memory","title":"Memory and disk","status":"ok","detail":"","fix":null,"admin":false,"reboot":false},)"
        R"({"id":"gpu","title":"Graphics card","status":"info","detail":"Could not be read.","fix":null,"admin":false,"reboot":false},)"
        R"({"id":"shaders","title":"Shader replacements","status":"bad","detail":"x","fix":"Remove foreign shaders","admin":false,"reboot":false}])");
}

}  // namespace
