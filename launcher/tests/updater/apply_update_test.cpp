// Applying an archive, rolling it back or committing it, and the launcher swap, in one process with a
// stand-in for the running launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_fixture.hpp"
#include "update_fixture.hpp"
#include "updater/apply_update.hpp"
#include "updater/journal.hpp"
#include "updater/launcher_swap.hpp"
#include "updater/rollback.hpp"
#include "updater/update_files.hpp"

namespace {

using updater_tests::Tree;

class Apply : public ::testing::Test {
protected:
    void SetUp() override {
        install = dir.mkdir("install");
        exe = platform::join(install, "sorvane-launcher.exe");
        updater_tests::write_tree(install, {{"sorvane-launcher.exe", "running launcher"}});
    }
    common::Result<updater::AppliedUpdate> apply(const Tree& members, const std::vector<std::string>& order = {}) {
        std::string zip = dir.at("update" + std::to_string(++archives) + ".zip");
        updater_tests::make_update_zip(zip, members, order);
        auto file = platform::File::open_read(zip);
        EXPECT_TRUE(file.has_value());
        updater_tests::FakeProgram program(exe);
        return updater::apply_update_archive(std::move(*file), install, program);
    }
    updater::Journal journal() const {
        return updater::parse_journal(dir.read("install/.sorvane-rollback/index.json")).value();
    }
    Tree tree() const { return updater_tests::snapshot(install); }
    std::string rollback_file(const std::string& name) const { return dir.read("install/.sorvane-rollback/" + name); }

    testing_support::TempDir dir;
    std::string install, exe;
    int archives = 0;
};

TEST_F(Apply, OnlyALauncher) {
    auto r = apply({{"sorvane-launcher.exe", "new launcher"}});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->launcher_bytes, "new launcher");
    EXPECT_FALSE(r->runtime_replaced);
    EXPECT_EQ(dir.read("install/.sorvane-rollback/index.json"),
              R"({"launcher_sha":")" + updater::sha256_hex("new launcher") + R"(","files":[]})");
    EXPECT_EQ(rollback_file("complete"), "");
    EXPECT_EQ(dir.read("install/sorvane-launcher.exe"), "running launcher");  // the swap's job, not this one
}

TEST_F(Apply, SkipsWhatAnUpdateMayNotCarry) {
    auto r = apply({{"Sorvane.exe", "x"},
                    {"Docs/guide.md", "x"},
                    {"docs", "x"},
                    {"../sorvane.exe", "x"},
                    {"/docs/a", "x"},
                    {"C:/docs/a", "x"},
                    {"extras/a.txt", "x"},
                    {"./docs/./a.md", "dot"},
                    {"docs\\b.md", "backslash"}});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    Tree expected = {{"sorvane-launcher.exe", "running launcher"}, {"docs/a.md", "dot"}, {"docs/b.md", "backslash"}};
    auto now = tree();
    for (auto it = now.begin(); it != now.end();)
        it = it->first.starts_with(".sorvane-rollback") ? now.erase(it) : ++it;
    EXPECT_EQ(now, expected);
    // Without a launcher in the archive, the journal names the launcher that runs now.
    EXPECT_EQ(journal().launcher_sha, updater::sha256_hex("running launcher"));
}

TEST_F(Apply, RefusalsLeaveTheFolderUnchanged) {
    updater_tests::write_tree(install, {{"docs/A.md", "old"}});
    const Tree before = tree();
    struct Case {
        const char* what;
        Tree members;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing allowed", {{"extras/a", "x"}, {"docs/", ""}}, "Downloaded release archive contained no SORVANE files"},
#ifdef _WIN32
        // Names the file system takes for one file, also where the letters are not ASCII.
        {"case twins", {{"docs/A.md", "1"}, {"docs/a.md", "2"}}, "Duplicate update destination"},
        {"non-ASCII case twins", {{"docs/\xC3\x89t\xC3\xA9.md", "1"}, {"docs/\xC3\xA9T\xC3\x89.md", "2"}},
         "Duplicate update destination"},
#endif
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = apply(c.members);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(tree(), before);  // no backup folder left, nothing written
    }
    std::string junk = dir.write("junk.zip", "not a zip");
    updater_tests::FakeProgram program(exe);
    auto r = updater::apply_update_archive(*platform::File::open_read(junk), install, program);
    EXPECT_TRUE(r.error().text().starts_with("Opening downloaded ZIP archive: ")) << r.error().text();

    dir.mkdir("install/.sorvane-rollback");
    EXPECT_EQ(apply({{"sorvane.exe", "x"}}).error().text(), "Restart SORVANE to recover the previous update");
}

TEST_F(Apply, SizeLimitOfAMember) {
    std::string zip = dir.at("big.zip");
    testing_support::make_zip(zip,
                              {{{"name", "docs/exact.bin"}, {"data_repeat", {65, 134217728}}, {"method", "deflated"}},
                               {{"name", "docs/big.bin"}, {"data_repeat", {66, 134217729}}, {"method", "deflated"}}});
    updater_tests::FakeProgram program(exe);
    auto r = updater::apply_update_archive(*platform::File::open_read(zip), install, program);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Archive member docs\\big.bin exceeds size limit");
    EXPECT_FALSE(platform::exists(platform::join(install, "docs")));
}

TEST_F(Apply, WritingOrderJournalAndStaleShaders) {
    updater_tests::write_tree(install, {{"sorvane.exe", "old runtime"},
                                        {"docs/old.md", "old doc"},
                                        {"shader-replace/a.fx", "old a"},
                                        {"shader-replace/keep.FX", "old keep"},
                                        {"shader-replace/stale.fx", "stale"},
                                        {"shader-replace/sub/deep.fx", "deep"}});
    auto r = apply({{"docs/old.md", "new doc"},
                    {"docs/new.md", "added"},
                    {"sorvane.exe", "new runtime"},
                    {"shader-replace/a.fx", "new a"},
                    {"shader-replace/KEEP.fx", "new keep"}},
                   {"docs/old.md", "docs/new.md", "sorvane.exe", "shader-replace/a.fx", "shader-replace/KEEP.fx"});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_TRUE(r->runtime_replaced);
    auto j = journal();
    std::vector<std::string> paths;
    for (const auto& e : j.files) paths.push_back(e.path);
    // The members in their order, then the stale shader files in the folder's order.
    const std::vector<std::string> members = {"sorvane.exe", "docs\\old.md", "docs\\new.md", "shader-replace\\a.fx",
                                              "shader-replace\\KEEP.fx"};
#ifdef _WIN32
    // KEEP.fx is keep.FX on this file system: its old content is kept for a rollback and then replaced.
    const std::set<std::string> stale = {"shader-replace\\stale.fx"};
#else
    // KEEP.fx is a new file beside keep.FX on this file system, and no member writes keep.FX: it is stale.
    const std::set<std::string> stale = {"shader-replace\\stale.fx", "shader-replace\\keep.FX"};
#endif
    ASSERT_EQ(paths.size(), members.size() + stale.size());
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 5), members);
    EXPECT_EQ(std::set<std::string>(paths.begin() + 5, paths.end()), stale);
    EXPECT_EQ(j.files[0].old_sha, updater::sha256_hex("old runtime"));
    EXPECT_EQ(j.files[2].old_sha, std::nullopt);
#ifdef _WIN32
    EXPECT_EQ(j.files[4].old_sha, updater::sha256_hex("old keep"));
#else
    EXPECT_EQ(j.files[4].old_sha, std::nullopt);  // KEEP.fx is new on this file system
#endif
    EXPECT_EQ(rollback_file("0"), "old runtime");
    EXPECT_EQ(rollback_file("2"), "<missing>");  // no backup for a new file: the numbers have gaps
    const auto stale_at = std::find(paths.begin(), paths.end(), "shader-replace\\stale.fx") - paths.begin();
    EXPECT_EQ(rollback_file(std::to_string(stale_at)), "stale");
    EXPECT_EQ(dir.read("install/shader-replace/stale.fx"), "<missing>");
#ifdef _WIN32
    EXPECT_EQ(dir.read("install/shader-replace/keep.FX"), "new keep");
#else
    EXPECT_EQ(dir.read("install/shader-replace/keep.FX"), "<missing>");
    EXPECT_EQ(dir.read("install/shader-replace/KEEP.fx"), "new keep");
#endif
    EXPECT_EQ(dir.read("install/shader-replace/sub/deep.fx"), "deep");
    EXPECT_EQ(dir.read("install/sorvane.exe"), "new runtime");

    // Rolled back without a launcher path, last entry first: every file as before, the folder retired.
    Tree applied = tree();
    ASSERT_TRUE(updater::roll_back_update(install, std::nullopt));
    Tree after = tree();
    EXPECT_EQ(after.count("install/.sorvane-rollback/index.json"), 0u);
    EXPECT_EQ(dir.read("install/sorvane.exe"), "old runtime");
    EXPECT_EQ(dir.read("install/shader-replace/stale.fx"), "stale");
    EXPECT_EQ(dir.read("install/docs/new.md"), "<missing>");
    EXPECT_EQ(dir.read("install/docs/old.md"), "old doc");
    EXPECT_EQ(dir.read("install/shader-replace/keep.FX"), "old keep");
    for (const auto& [k, v] : after) EXPECT_FALSE(k.starts_with(".sorvane-")) << k;
}

TEST_F(Apply, CommitOrRollBackByTheRunningLauncher) {
    struct Case {
        const char* what;
        bool marker_is_file;
        bool launcher_given;
        std::string running;  // the running launcher's bytes
        bool upper_case_sha = false;
        bool committed;
    };
    const Case cases[] = {
        {"finished, new launcher runs", true, true, "new launcher", false, true},
        {"finished, another launcher runs", true, true, "running launcher", false, false},
        {"not finished", false, true, "new launcher", false, false},
        {"no launcher path", true, false, "new launcher", false, false},
        {"digest in capitals", true, true, "new launcher", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir d;
        std::string folder = d.mkdir("i");
        updater_tests::write_tree(folder, {{"sorvane.exe", "old"}, {"docs/keep.md", "keep"}});
        std::string launcher = d.write("elsewhere/sorvane-launcher.exe", c.running);
        updater_tests::FakeProgram program(launcher);
        std::string zip = d.at("u.zip");
        updater_tests::make_update_zip(zip, {{"sorvane.exe", "new"}, {"sorvane-launcher.exe", "new launcher"}});
        ASSERT_TRUE(updater::apply_update_archive(*platform::File::open_read(zip), folder, program));
        std::string rollback = platform::join(folder, ".sorvane-rollback");
        if (!c.marker_is_file) {
            ASSERT_TRUE(platform::remove_file(platform::join(rollback, "complete")));
            ASSERT_TRUE(platform::create_folder(platform::join(rollback, "complete")));
        }
        if (c.upper_case_sha) {
            auto j = updater::parse_journal(*platform::read_file(platform::join(rollback, "index.json"))).value();
            for (char& ch : j.launcher_sha) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            ASSERT_TRUE(platform::remove_file(platform::join(rollback, "index.json")));
            d.write("i/.sorvane-rollback/index.json", *updater::write_journal(j));
        }
        ASSERT_TRUE(
            updater::roll_back_update(folder, c.launcher_given ? std::optional<std::string>(launcher) : std::nullopt));
        EXPECT_EQ(d.read("i/sorvane.exe"), c.committed ? "new" : "old");
        EXPECT_EQ(updater_tests::snapshot(folder).size(), 2u);  // nothing else: the rollback folder is gone
    }
}

TEST_F(Apply, JournalEntriesThatARollbackRefuses) {
    struct Case {
        const char* what;
        std::string files;  // the journal's files array
        std::string error;
    };
    const std::string sha = updater::sha256_hex("backup");
#ifdef _WIN32
    const std::string no_such_file = "File not found";
#else
    const std::string no_such_file = "No such file";
#endif
    const Case cases[] = {
        {"dot slash", R"([["./docs/a.md",null]])", "Unexpected rollback destination"},
        {"the launcher", R"([["sorvane-launcher.exe",null]])", "Unexpected rollback destination"},
        {"outside the list", R"([["extras\\a",null]])", "Unexpected rollback destination"},
        {"parent", R"([["docs\\..\\..\\x",null]])", "Unexpected rollback destination"},
        {"damaged backup", R"([["docs\\a.md",")" + updater::sha256_hex("other") + R"("]])", "Damaged update backup"},
        {"missing backup", R"([["sorvane.exe",null],["docs\\b.md",")" + sha + R"("]])", no_such_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir d;
        d.write("i/.sorvane-rollback/index.json", R"({"launcher_sha":"x","files":)" + c.files + "}");
        d.write("i/.sorvane-rollback/0", "backup");
        auto r = updater::roll_back_update(d.at("i"), std::nullopt);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().text().starts_with(c.error)) << r.error().text();
        EXPECT_TRUE(platform::is_folder(d.at("i/.sorvane-rollback")));
    }
    // A path written with "/" is restored normally.
    testing_support::TempDir d;
    d.write("i/.sorvane-rollback/index.json", R"({"launcher_sha":"x","files":[["docs/a.md",")" + sha + R"("]]})");
    d.write("i/.sorvane-rollback/0", "backup");
    ASSERT_TRUE(updater::roll_back_update(d.at("i"), std::nullopt));
    EXPECT_EQ(d.read("i/docs/a.md"), "backup");
}

TEST_F(Apply, RecoveryAtStartUp) {
    updater_tests::FakeProgram program(exe);
    // Nothing to do: no lock file is made.
    ASSERT_TRUE(updater::recover_interrupted_update(program));
    EXPECT_FALSE(platform::exists(platform::join(install, ".sorvane-install.lock")));

    // A journal that lacks `files` ends start-up with the reader's message.
    dir.write("install/.sorvane-rollback/index.json", R"({"launcher_sha":"x"})");
    auto r = updater::recover_interrupted_update(program);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Restoring an interrupted SORVANE update: missing field `files` at line 1 column 1");

    // Another holder of the lock file: its message, without the recovery's context.
    bool elsewhere = false;
    auto other = platform::ExclusiveFileLock::try_acquire(platform::join(install, ".sorvane-install.lock"), elsewhere);
    ASSERT_TRUE(other.has_value());
    r = updater::recover_interrupted_update(program);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text().starts_with("Another SORVANE installation is running: ")) << r.error().text();
    other->release();

    EXPECT_TRUE(updater::recover_interrupted_update(updater_tests::FakeProgram("/")).error().text() ==
                "Missing install directory");
}

// Without a rollback folder, the update's own temporary files and folders left in the install folder are
// removed at start under the lock file, and only those; while another process holds the lock they stay.
TEST_F(Apply, LeftoversOfAnEndedUpdateAreRemovedAtStart) {
    const Tree kept = {{".sorvane-download-AbC12", "a shorter name"},
                       {".sorvane-tmp-AbC1234", "a longer name"},
                       {".tmpAbC123", "the player's"},
                       {"x.sorvane-download-AbC123", "the player's"},
                       {".sorvane-download-AbC123/inside", "a folder of that name"},
                       {"docs/.sorvane-tmp-AbC123", "beside no journal entry"}};
    updater_tests::write_tree(install, kept);
    updater_tests::write_tree(install, {{".sorvane-download-Q1w2E3", "an archive"},
                                        {".sorvane-tmp-Q1w2E3", "a file being written"},
                                        {".sorvane-backup-Q1w2E3/0", "a backup"}});
    const Tree with_leftovers = tree();
    updater_tests::FakeProgram program(exe);

    bool elsewhere = false;
    auto other = platform::ExclusiveFileLock::try_acquire(platform::join(install, ".sorvane-install.lock"), elsewhere);
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(updater::recover_interrupted_update(program));
    EXPECT_EQ(tree(), with_leftovers);
    other->release();

    ASSERT_TRUE(updater::recover_interrupted_update(program));
    Tree expected = kept;
    expected["sorvane-launcher.exe"] = "running launcher";
    EXPECT_EQ(updater_tests::differences(tree(), expected), "");
}

TEST_F(Apply, LauncherSwap) {
    // Nothing to swap: no side copies.
    ASSERT_TRUE(updater::replace_running_launcher(exe, {}));
    EXPECT_EQ(tree(), (Tree{{"sorvane-launcher.exe", "running launcher"}}));

    // An old copy of an earlier update goes first.
    dir.write("install/sorvane-launcher.exe.old", "much older");
    auto swapped = updater::replace_running_launcher(exe, {std::string("new launcher"), true});
    ASSERT_TRUE(swapped.has_value()) << swapped.error().text();
    EXPECT_TRUE(swapped->runtime_replaced);
    EXPECT_EQ(tree(),
              (Tree{{"sorvane-launcher.exe", "new launcher"}, {"sorvane-launcher.exe.old", "running launcher"}}));

    // A folder named like the staging copy: the swap fails at once, and the start leaves the folder alone.
    dir.mkdir("install/sorvane-launcher.exe.new/x");
    auto blocked = updater::replace_running_launcher(exe, {std::string("newer"), false});
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().text().starts_with("Staging " + exe + ".new: ")) << blocked.error().text();
    EXPECT_EQ(dir.read("install/sorvane-launcher.exe"), "new launcher");

    ASSERT_TRUE(updater::remove_stale_launcher_copies(updater_tests::FakeProgram(exe)));
    EXPECT_EQ(tree(), (Tree{{"sorvane-launcher.exe", "new launcher"}, {"sorvane-launcher.exe.new/x/", "<folder>"}}));
    EXPECT_EQ(updater::append_path_suffix("C:/a/sorvane-launcher.exe", ".old"), "C:/a/sorvane-launcher.exe.old");
}

}  // namespace
