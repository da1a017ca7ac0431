// An update stopped at every changing file operation of download, apply, swap, rollback, commit and
// recovery — by a failure of that operation or by the end of the process right before it — and then a
// start of the launcher: the install folder always ends as the old tree or as the new tree, and nothing
// of the update's own files remains but the install lock file. The launcher is the driver program, copied
// into the install folder, so the real start-up code runs.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "testing/temp_dir.hpp"
#include "update_fixture.hpp"

namespace {

using updater_tests::Tree;

struct DriverRun {
    int exit_code = -1;
    std::vector<std::string> report;
    int operations = -1;
};

// A folder's snapshot as this file system tells entries apart: on Windows names that differ only in
// letter case are one entry, whichever spelling it keeps.
Tree as_compared(const Tree& tree) {
#ifdef _WIN32
    Tree out;
    for (const auto& [k, v] : tree) out[common::ascii_lower(k)] = v;
    return out;
#else
    return tree;
#endif
}

Tree folder_now(const std::string& folder) { return as_compared(updater_tests::snapshot(folder)); }

// The archive of the new tree, made once for every case.
const std::string& shared_archive(const std::string& new_launcher) {
    static testing_support::TempDir* dir = new testing_support::TempDir();
    static std::string path;
    if (path.empty()) {
        path = dir->at("sorvane-win64.zip");
        Tree members = {{"sorvane-launcher.exe", new_launcher},
                        {"docs/guide.md", "new guide"},
                        {"docs/new.md", "a new page"},
                        {"scripts/deep/x/run.sh", "a new file in new folders"},
                        {"sorvane.exe", "new runtime"},
                        {"shader-replace/A.FX", "new a"},
                        {"CHANGELOG.md", "changes"},
                        {"extras/skip.txt", "never written"}};
        updater_tests::make_update_zip(
            path, members,
            {"docs/guide.md", "docs/new.md", "scripts/deep/x/run.sh", "sorvane.exe", "shader-replace/A.FX",
             "CHANGELOG.md", "sorvane-launcher.exe", "extras/skip.txt"});
    }
    return path;
}

class UpdateFolder {
public:
    UpdateFolder() {
        install = dir.mkdir("install");
        exe = platform::join(install, "sorvane-launcher.exe");
        auto driver = platform::read_file(UPDATE_DRIVER_EXE);
        EXPECT_TRUE(driver.has_value());
        old_launcher = *driver;
        new_launcher = old_launcher + "\n# a newer build\n";
        Tree old_files = {{"sorvane-launcher.exe", old_launcher},
                          {"sorvane.exe", "old runtime"},
                          {"README.md", "old readme"},
                          {"docs/guide.md", "old guide"},
                          {"shader-replace/a.fx", "old a"},
                          {"shader-replace/stale.fx", "stale shader"},
                          {"shader-replace/sub/keep.fx", "kept, in a subfolder"},
                          {"notes.txt", "the player's own file"},
                          // Names like a temporary file's, but the player's: they stay.
                          {".tmpAbC123", "the player's"},
                          {"docs/.tmpXyZ789", "the player's"}};
        updater_tests::write_tree(install, old_files);
        EXPECT_TRUE(platform::set_executable(exe));
        archive = shared_archive(new_launcher);
        old_tree = folder_now(install);
        new_tree = old_tree;
        new_tree["sorvane-launcher.exe"] = new_launcher;
        new_tree["docs/guide.md"] = "new guide";
        new_tree["docs/new.md"] = "a new page";
        new_tree["scripts/deep/x/run.sh"] = "a new file in new folders";
        new_tree["sorvane.exe"] = "new runtime";
#ifdef _WIN32
        new_tree["shader-replace/a.fx"] = "new a";  // A.FX is a.fx on this file system
#else
        // A.FX and a.fx differ on this file system: a.fx, which no member writes, goes as stale.
        new_tree.erase("shader-replace/a.fx");
        new_tree["shader-replace/A.FX"] = "new a";
#endif
        new_tree.erase("shader-replace/stale.fx");
        new_tree["CHANGELOG.md"] = "changes";
        new_tree = as_compared(new_tree);
    }

    DriverRun run(std::vector<std::string> args, const std::map<std::string, std::string>& extra) const {
        std::string report = dir.at("report.txt");
        (void)platform::remove_file(report);
        platform::RunRequest req;
        req.argv = {exe};
        req.argv.insert(req.argv.end(), args.begin(), args.end());
        req.replace_env = true;
        std::map<std::string, std::string> env;
        for (const auto& [k, v] : platform::list_env()) env[k] = v;
        env.erase("DRIVER_FAIL_AT");
        env.erase("DRIVER_EXIT_AT");
        env["DRIVER_REPORT"] = report;
        env["DRIVER_NO_RELAUNCH"] = "1";
        // A download that cannot be made in the install folder goes to the system's temporary folder.
        const std::string temp = dir.mkdir("system-temp");
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env[name] = temp;
        for (const auto& [k, v] : extra) env[k] = v;
        for (const auto& [k, v] : env) req.env.push_back(k + "=" + v);
        req.timeout_ms = 110000;  // a guard against a hang, inside the test's own limit
        DriverRun out;
        auto r = platform::run_captured(req);
        EXPECT_TRUE(r.has_value()) << "Starting " << exe << ": " << (r ? "" : r.error().text());
        if (r) {
            EXPECT_FALSE(r->timed_out) << exe << " did not end within 110 seconds";
        }
        if (r) out.exit_code = r->exit_code;
        auto text = platform::read_file(report);
        std::string all = text ? *text : "";
        std::size_t start = 0;
        while (start < all.size()) {
            auto nl = all.find('\n', start);
            std::string line = all.substr(start, nl - start);
            if (line.starts_with("operations ")) out.operations = std::stoi(line.substr(11));
            else out.report.push_back(line);
            start = nl + 1;
        }
        return out;
    }

    DriverRun install_update(const std::map<std::string, std::string>& extra) const {
        return run({"install", archive}, extra);
    }
    DriverRun start(const std::map<std::string, std::string>& extra = {}) const { return run({}, extra); }

    // After the next clean start: the old tree or the new tree, never a mix.
    void expect_whole_tree_after_start(const std::string& what) const {
        SCOPED_TRACE(what);
        auto started = start();
        ASSERT_EQ(started.report, std::vector<std::string>{"start ok"});
        auto now = folder_now(install);
        bool old_one = now == old_tree, new_one = now == new_tree;
        EXPECT_TRUE(old_one || new_one) << "differs from the old tree in: " << updater_tests::differences(now, old_tree)
                                        << "\nand from the new tree in: " << updater_tests::differences(now, new_tree);
    }

    testing_support::TempDir dir;
    std::string install, exe, archive, old_launcher, new_launcher;
    Tree old_tree, new_tree;
};

TEST(UpdateFaults, AGoodUpdateIsKeptByTheNextStart) {
    UpdateFolder f;
    auto installed = f.install_update({});
    ASSERT_EQ(installed.report, (std::vector<std::string>{"start ok", "install ok"}));
    EXPECT_TRUE(platform::is_folder(platform::join(f.install, ".sorvane-rollback")));
    EXPECT_EQ(f.dir.read("install/sorvane-launcher.exe.old"), f.old_launcher);
    f.expect_whole_tree_after_start("after a good update");
    EXPECT_EQ(folder_now(f.install), f.new_tree);
}

TEST(UpdateFaults, EachFailedOperationRollsBackOrKeepsTheWholeUpdate) {
    const int total = UpdateFolder().install_update({}).operations;
    ASSERT_GT(total, 15);
    for (int k = 1; k <= total; ++k) {
        UpdateFolder f;
        auto installed = f.install_update({{"DRIVER_FAIL_AT", std::to_string(k)}});
        ASSERT_EQ(installed.report.size(), 2u) << k;
        f.expect_whole_tree_after_start("failing operation " + std::to_string(k) + ": " + installed.report[1]);
    }
}

TEST(UpdateFaults, AProcessEndingAtEachOperationIsRecoveredAtTheNextStart) {
    const int total = UpdateFolder().install_update({}).operations;
    for (int k = 1; k <= total; ++k) {
        UpdateFolder f;
        auto installed = f.install_update({{"DRIVER_EXIT_AT", std::to_string(k)}});
        EXPECT_EQ(installed.exit_code, 70) << k;
#ifdef _WIN32
        // The running image is moved aside before the new launcher takes its name, and a process that ends
        // between those two renames leaves no launcher under the usual name. Both launchers are kept; with
        // the previous one back in place, the next start finds a whole tree.
        if (!platform::exists(f.exe)) {
            EXPECT_EQ(f.dir.read("install/sorvane-launcher.exe.old"), f.old_launcher) << k;
            EXPECT_EQ(f.dir.read("install/sorvane-launcher.exe.new"), f.new_launcher) << k;
            ASSERT_TRUE(platform::rename_replace(f.exe + ".old", f.exe)) << k;
        }
#endif
        f.expect_whole_tree_after_start("ending before operation " + std::to_string(k));
    }
}

// The update's last step fails, so every entry is restored; then each operation of that rollback fails
// or ends the process in turn, and the next start finishes the job.
TEST(UpdateFaults, AnInterruptedRollbackIsFinishedAtTheNextStart) {
    UpdateFolder probe;
    const int apply_ops = probe.install_update({{"DRIVER_FAIL_AT", "9999"}}).operations;
    // The marker is the last operation of the apply step; the swap follows it.
    UpdateFolder marker_probe;
    int marker = 0;
    for (int k = apply_ops; k > 0 && !marker; --k) {
        UpdateFolder f;
        auto r = f.install_update({{"DRIVER_FAIL_AT", std::to_string(k)}});
        if (r.report.size() == 2 && r.report[1].find("write marker") != std::string::npos) marker = k;
    }
    ASSERT_GT(marker, 0);
    UpdateFolder counted;
    const int with_rollback = counted.install_update({{"DRIVER_FAIL_AT", std::to_string(marker)}}).operations;
    ASSERT_GT(with_rollback, marker);
    for (int k = marker + 1; k <= with_rollback; ++k) {
        {
            UpdateFolder f;
            auto r = f.install_update({{"DRIVER_FAIL_AT", std::to_string(marker) + "," + std::to_string(k)}});
            ASSERT_EQ(r.report.size(), 2u);
            f.expect_whole_tree_after_start("rollback operation " + std::to_string(k) + " failing: " + r.report[1]);
        }
        {
            UpdateFolder f;
            auto r =
                f.install_update({{"DRIVER_FAIL_AT", std::to_string(marker)}, {"DRIVER_EXIT_AT", std::to_string(k)}});
            EXPECT_EQ(r.exit_code, 70);
            f.expect_whole_tree_after_start("ending before rollback operation " + std::to_string(k));
        }
    }
}

// The previous launcher still runs from <exe>.old when the new one starts: the start goes on normally.
// Windows cannot delete the running image, so <exe>.old stays until a start after that process has ended;
// and an update meanwhile cannot move the running launcher aside to <exe>.old, so it is undone whole.
TEST(UpdateFaults, APreviousLauncherStillRunningFromTheOldCopy) {
    UpdateFolder f;
    const std::string old_copy = f.exe + ".old";
    ASSERT_TRUE(platform::copy_file_new(f.exe, old_copy));
    ASSERT_TRUE(platform::set_executable(old_copy));
    platform::ProcessStart request;
    request.argv = {old_copy, "wait"};
    request.in = platform::StreamMode::pipe;
    auto previous = platform::spawn_process(request);
    ASSERT_TRUE(previous.has_value()) << previous.error().text();
    auto out = previous->take_stdout();
    std::array<char, 16> buf{};
    auto said = out.read(buf);
    ASSERT_TRUE(said.has_value());
    ASSERT_EQ(std::string_view(buf.data(), *said).substr(0, 7), "running");

    EXPECT_EQ(f.start().report, std::vector<std::string>{"start ok"});
#ifdef _WIN32
    EXPECT_TRUE(platform::is_file(old_copy));
    auto installed = f.install_update({});
    ASSERT_EQ(installed.report.size(), 2u);
    EXPECT_TRUE(installed.report[1].starts_with("install failed: Backing up running launcher in " + f.install +
                                                " before replacement: "))
        << installed.report[1];
    Tree with_old_copy = f.old_tree;
    with_old_copy["sorvane-launcher.exe.old"] = f.old_launcher;
    with_old_copy["sorvane-launcher.exe.new"] = f.new_launcher;  // the staged copy waits for the next start
    EXPECT_EQ(updater_tests::differences(folder_now(f.install), as_compared(with_old_copy)), "");
#else
    EXPECT_FALSE(platform::exists(old_copy));
#endif
    previous->take_stdin().close();
    auto ended = previous->wait();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->code, 0);
    EXPECT_EQ(f.start().report, std::vector<std::string>{"start ok"});
    EXPECT_FALSE(platform::exists(old_copy));
    EXPECT_EQ(updater_tests::differences(folder_now(f.install), f.old_tree), "");
}

// The recovery at start-up itself stopped at each of its operations, in each state a start can find: the
// start after it completes it.
TEST(UpdateFaults, AnInterruptedRecoveryIsFinishedByTheStartAfterIt) {
    struct State {
        const char* what;
        std::function<void(const UpdateFolder&)> prepare;
        bool keeps_the_update;
    };
    const State states[] = {
        {"a finished update, committed by its own launcher",
         [](const UpdateFolder& f) { ASSERT_EQ(f.install_update({}).report.size(), 2u); }, true},
        {"a finished update, rolled back because the previous launcher runs again",
         [](const UpdateFolder& f) {
        ASSERT_EQ(f.install_update({}).report.size(), 2u);
        ASSERT_TRUE(platform::rename_replace(f.exe + ".old", f.exe));
    }, false},
        {"an update that ended before its marker, with its download",
         [](const UpdateFolder& f) {
        EXPECT_EQ(f.install_update({{"DRIVER_EXIT_BEFORE", "write marker"}}).exit_code, 70);
    }, false},
        {"an update that ended before its journal took effect: a backup folder and the download",
         [](const UpdateFolder& f) {
        EXPECT_EQ(f.install_update({{"DRIVER_EXIT_BEFORE", "rename backup folder"}}).exit_code, 70);
    }, false},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.what);
        UpdateFolder probe;
        state.prepare(probe);
        const int recovery_ops = probe.start().operations;
        ASSERT_GT(recovery_ops, 0);
        EXPECT_EQ(updater_tests::differences(folder_now(probe.install),
                                             state.keeps_the_update ? probe.new_tree : probe.old_tree),
                  "");

        for (int k = 1; k <= recovery_ops; ++k) {
            for (const char* mode : {"DRIVER_FAIL_AT", "DRIVER_EXIT_AT"}) {
                UpdateFolder f;
                state.prepare(f);
                (void)f.start({{mode, std::to_string(k)}});
                f.expect_whole_tree_after_start(std::string(mode) + " " + std::to_string(k));
                EXPECT_EQ(
                    updater_tests::differences(folder_now(f.install), state.keeps_the_update ? f.new_tree : f.old_tree),
                    "")
                    << mode << " " << k;
            }
        }
    }
}

}  // namespace
