// The three package commands: guards, status lists, installing every missing package, imports.
#include <gtest/gtest.h>

#include <stdexcept>

#include "package_fixture.hpp"
#include "runtimes/runtime_commands.hpp"

namespace runtimes_tests {
namespace {

using runtimes::import_runtime;
using runtimes::install_runtimes;

// Three small packages cover the kinds of source that the commands treat differently. Tests must
// call catalog() before they use arc_digest or the arc.zip file, because both are made there.
class Commands : public PackageTest {
protected:
    // direct (a.dll, b.dll), arc (with an archive digest) and plain (an archive without one, into the
    // runtime folder itself).
    Catalog catalog() {
        Catalog c;
        c.packages.push_back(direct_package());
        auto arc_zip = write_archive("arc.zip", {{"bin/x.dll", "x.dll"}, {"LICENSE.txt", "arc LICENSE.txt"}});
        // The digest is taken from the zip just written, so the catalog entry and the file on disk
        // agree.
        arc_digest = platform::sha256_hex(platform::read_file(arc_zip).value());
        c.packages.push_back(archive_package("arc", "arc", {{"x.dll", "bin/x.dll"}, {"LICENSE.txt", "LICENSE.txt"}},
                                             arc_digest, "arc.zip"));
        // LICENSE.txt is archived with the content made for "arc LICENSE.txt", so its digest is
        // set by hand. Index 1 relies on LICENSE.txt being second in the list above.
        c.packages.back().files[1].sha256 = digest_of("arc LICENSE.txt");
        c.packages.push_back(
            archive_package("plain", "", {{"P.dll", "P.dll"}, {"P.txt", "P.txt"}}, std::nullopt, "plain.zip"));
        return c;
    }
    json status_of(const json& list, const std::string& id) {
        for (const auto& s : list)
            if (s["id"] == id) return s;
        // An unknown id gives a null value, and reading "status" from it gives null again, so the
        // caller's comparison fails without an exception.
        return json();
    }
    runtimes::InstallGuards guards() {
        // The callback reads run_active when it is called, not when the guards are made, and it
        // holds a pointer to the fixture, so the guards must not outlive the test.
        return runtimes::InstallGuards{lock, [this] { return run_active; }};
    }

    common::DataLessLock lock;
    bool run_active = false;
    std::string arc_digest;
};

TEST_F(Commands, StatusListsVerifiedInstalledAndMissing) {
    // direct has both files with the right contents and becomes Verified. arc has both files but a
    // different licence, so it is only Installed. An absent file outweighs a differing one, which
    // makes plain Missing.
    auto src = sources(catalog());
    dir.write("game/direct/a.dll", content("a.dll"));
    dir.write("game/direct/b.dll", content("b.dll"));
    dir.write("game/arc/x.dll", content("x.dll"));
    dir.write("game/arc/LICENSE.txt", "someone else's licence");
    dir.write("game/P.txt", "other");  // P.dll absent and P.txt differing: Missing, both listed
    auto list = runtimes::runtime_status(src, keln_exe);
    // Keys in the reply's order.
    EXPECT_EQ(list.dump(),
              R"([{"id":"direct","title":"Direct Package 1.0","detail":"Files fetched one by one.","folder":"direct",)"
              R"("status":"Verified","missing":[],"mismatched":[]},)"
              R"({"id":"arc","title":"Archive Package arc","detail":"Files from one archive.","folder":"arc",)"
              R"("status":"Installed","missing":[],"mismatched":["LICENSE.txt"]},)"
              R"({"id":"plain","title":"Archive Package plain","detail":"Files from one archive.","folder":"",)"
              R"("status":"Missing","missing":["P.dll"],"mismatched":["P.txt"]}])");

    // A folder named like a file counts as absent.
    (void)platform::remove_file(dir.at("game/direct/b.dll"));
    // The file has to be removed first, since a folder cannot be made under a name that is taken.
    dir.mkdir("game/direct/b.dll");
    EXPECT_EQ(status_of(runtimes::runtime_status(src, keln_exe), "direct")["missing"], json({"b.dll"}));
}

TEST_F(Commands, StatusWithAnUnusableRuntimePathListsEverythingMissing) {
    auto src = sources(catalog());
    dir.write("game/direct/a.dll", content("a.dll"));
    dir.write("game/notes.txt", "x");
    dir.write("game/sorvane-launcher.exe", "launcher");
    // In turn: an empty path, a relative path, a folder, a file that is no program, the launcher's
    // own program and a program that does not exist. None of them gives a runtime folder to look
    // in.
    for (const std::string& exe :
         {std::string(), std::string("game/sorvane.exe"), dir.at("game"), dir.at("game/notes.txt"),
          dir.at("game/sorvane-launcher.exe"), dir.at("game/missing.exe")}) {
        auto list = runtimes::runtime_status(src, exe);
        ASSERT_EQ(list.size(), 3u);
        for (const auto& s : list) {
            EXPECT_EQ(s["status"], "Missing") << exe;
            // Without a runtime folder no file is compared, so nothing can be listed as differing.
            EXPECT_EQ(s["mismatched"], json::array());
        }
        // a.dll does exist with the right contents under game/direct, yet it is listed, which
        // shows that the folder was not searched.
        EXPECT_EQ(list[0]["missing"], json({"a.dll", "b.dll"})) << exe;
    }
}

// The checks run in a fixed order: install lock, active run, runtime path, package id. Most cases
// break two rules at once and expect the error of the earlier one. For example,
// "relative/sorvane.exe" with the id "nope" reports the path and not the id.
TEST_F(Commands, GuardsInTheirOrder) {
    auto src = sources(catalog());
    struct Case {
        std::string name;
        bool lock_held;
        bool lock_broken;
        bool run;
        std::string exe;
        std::optional<std::string> id;
        std::string error;
    };
    const Case cases[] = {
        {"held beats a run", true, false, true, keln_exe, "direct", "An installation is already in progress"},
        {"broken counts as held", false, true, false, keln_exe, "direct", "An installation is already in progress"},
        {"a run", false, false, true, "", "direct", "Stop the current KELN operation before installing runtimes"},
        {"the path check", false, false, false, "relative/sorvane.exe", "nope", "Choose an absolute path"},
        {"unknown id after the path", false, false, false, keln_exe, "DIRECT", "Unknown runtime package"},
    };
    for (const auto& c : cases) {
        common::DataLessLock l;
        if (c.lock_broken) l.mark_broken();
        std::optional<common::DataLessLock::Attempt> other;
        // The attempt keeps its guard until the end of the loop body. It is declared after the
        // lock, so it is destroyed first.
        if (c.lock_held) other.emplace(l.try_lock());
        bool active = c.run;
        runtimes::InstallGuards g{l, [&] { return active; }};
        auto install = install_runtimes(src, g, events.sink(), c.exe, c.id);
        ASSERT_FALSE(install) << c.name;
        EXPECT_EQ(install.error().text(), c.error) << c.name;
        // The picked file does not exist, but no case reports that: the guards answer before the
        // file is opened.
        auto import = import_runtime(src, g, events.sink(), c.exe, c.id.value_or(""), {"/nowhere/a.dll"});
        ASSERT_FALSE(import) << c.name;
        EXPECT_EQ(import.error().text(), c.error) << c.name;
        // Skipped when the test itself holds the lock. It does run for the broken lock, where
        // try_lock still hands out a guard, so the refusal comes from the broken mark and not from
        // a failed attempt.
        if (!c.lock_held) {
            EXPECT_TRUE(l.try_lock().guard.has_value()) << c.name << ": the lock was released";
        }
        // A refused call neither clears the broken mark nor sets it.
        EXPECT_EQ(l.is_broken(), c.lock_broken) << c.name;
    }
    // Each refusal came before any request was sent to the server.
    EXPECT_TRUE(requested_paths().empty());
}

TEST_F(Commands, ABrokenRunSlotEndsTheJobAndLeavesTheInstallLockBroken) {
    auto src = sources(catalog());
    // The callback is asked while the install lock is held, so the exception unwinds through the
    // guard and leaves the lock marked as broken.
    runtimes::InstallGuards g{lock, []() -> bool { throw std::runtime_error("the run slot was left broken"); }};
    EXPECT_THROW((void)install_runtimes(src, g, events.sink(), keln_exe, std::nullopt), std::runtime_error);
    EXPECT_TRUE(lock.is_broken());
    // These guards use the same lock with a callback that does not throw, so the refusal can only
    // come from the broken mark.
    auto later = install_runtimes(src, guards(), events.sink(), keln_exe, std::nullopt);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().text(), "An installation is already in progress");
}

TEST_F(Commands, InstallingEveryMissingPackageLeavesInstalledOnesAndJoinsFailures) {
    auto c = catalog();
    json routes;
    serve_direct(routes, "a.dll");
    serve_direct(routes, "b.dll");
    routes["pkg.test/plain.zip"] = {
        {"body_file", write_archive("plain.zip", {{"P.dll", "P.dll"}, {"P.txt", "P.txt"}})}};
    server().set_routes(routes);
    // arc has both files with one differing, so it counts as Installed and not as Missing. Its
    // archive is not served yet, so an attempt to install it would fail the whole call.
    dir.write("game/arc/x.dll", "differs");
    dir.write("game/arc/LICENSE.txt", content("arc LICENSE.txt"));

    // Without an id only the Missing packages are installed, here direct and plain. That is why
    // x.dll keeps its contents and arc.zip is not among the requests.
    auto list = install_runtimes(sources(c), guards(), events.sink(), keln_exe, std::nullopt);
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(status_of(*list, "direct")["status"], "Verified");
    EXPECT_EQ(status_of(*list, "plain")["status"], "Verified");
    EXPECT_EQ(status_of(*list, "arc")["status"], "Installed");
    EXPECT_EQ(dir.read("game/arc/x.dll"), "differs");
    EXPECT_EQ(requested_paths(),
              (std::vector<std::string>{"pkg.test/direct/a.dll", "pkg.test/direct/b.dll", "pkg.test/plain.zip"}));

    // An id installs that one package, Installed or not; a Verified one downloads nothing.
    server().clear_requests();
    routes["pkg.test/arc.zip"] = {{"body_file", dir.at("archives/arc.zip")}};
    server().set_routes(routes);
    list = install_runtimes(sources(c), guards(), events.sink(), keln_exe, "arc");
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(status_of(*list, "arc")["status"], "Verified");
    // Drops the arc download from the record, so that the check for no requests below covers only
    // the Verified package.
    server().clear_requests();
    list = install_runtimes(sources(c), guards(), events.sink(), keln_exe, "direct");
    ASSERT_TRUE(list);
    EXPECT_TRUE(requested_paths().empty());
}

TEST_F(Commands, FailuresOfSeveralPackagesComeAsOneLineEachInCatalogOrder) {
    auto c = catalog();
    json routes;
    serve_direct(routes, "a.dll");
    serve_direct(routes, "b.dll");
    // The body arrives whole but has the wrong digest, so arc fails at the digest check while
    // plain fails at the request.
    routes["pkg.test/arc.zip"] = {{"body", "not the archive"}};
    // plain.zip is not served: 404.
    server().set_routes(routes);
    auto r = install_runtimes(sources(c), guards(), events.sink(), keln_exe, std::nullopt);
    ASSERT_FALSE(r);
    // With several packages each line starts with the package title, and the lines are joined by a
    // newline. Installing direct by its id below gives the bare error without a title.
    EXPECT_EQ(r.error().text(),
              "Archive Package arc: SHA-256 mismatch for the runtime archive. Expected " + arc_digest + ", received " +
                  platform::sha256_hex("not the archive") +
                  "\n"
                  "Archive Package plain: Downloading official archive: HTTP status 404 Not Found for "
                  "https://pkg.test/plain.zip");
    // The package that installed stays in place; the failed ones placed nothing.
    EXPECT_EQ(dir.read("game/direct/a.dll"), content("a.dll"));
    EXPECT_EQ(tree(dir.at("game/arc")), std::vector<std::string>{});
    EXPECT_TRUE(no_temp_files(runtime_folder));

    // A failure of one file of a package places none of its files.
    routes.erase("pkg.test/direct/b.dll");
    server().set_routes(routes);
    (void)platform::remove_tree(dir.at("game/direct"));
    // a.dll is still served and its contents are right, but b.dll gives a 404. Files are placed
    // only after the whole package has been fetched, so a.dll does not appear either.
    auto one = install_runtimes(sources(c), guards(), events.sink(), keln_exe, "direct");
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().text(), "Downloading b.dll: HTTP status 404 Not Found for https://pkg.test/direct/b.dll");
    EXPECT_EQ(tree(dir.at("game/direct")), std::vector<std::string>{});
}

TEST_F(Commands, ImportPlacesProvenFilesOnly) {
    auto c = catalog();
    auto src = sources(c);
    std::string picked_a = dir.write("picked/a.dll", content("a.dll"));
    std::string picked_p = dir.write("picked/P.dll", content("P.dll"));
    // The name is one the package lists, but the contents are not, so only the digest can refuse
    // it.
    std::string wrong = dir.write("picked/b.dll", "another version");

    // A matching file lands in its place; the package stays Missing while another file is absent.
    auto list = import_runtime(src, guards(), events.sink(), keln_exe, "plain", {picked_p});
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(dir.read("game/P.dll"), content("P.dll"));
    EXPECT_EQ(status_of(*list, "plain")["status"], "Missing");
    EXPECT_EQ(status_of(*list, "plain")["missing"], json({"P.txt"}));

    // A matching file with a wrong one: nothing is placed.
    auto mixed = import_runtime(src, guards(), events.sink(), keln_exe, "direct", {picked_a, wrong});
    ASSERT_FALSE(mixed);
    EXPECT_EQ(mixed.error().text(), "SHA-256 mismatch: b.dll does not match a file for Direct Package 1.0");
    EXPECT_EQ(tree(dir.at("game/direct")), std::vector<std::string>{});
    // The list covers both imports so far. a.dll was verified before b.dll failed, so placing must
    // wait until each picked file has passed.
    EXPECT_EQ(events.messages(), (std::vector<std::string>{"Verifying P.dll", "Verifying a.dll", "Verifying b.dll"}));

    // One file of the package is enough for an import to succeed, even though b.dll is still
    // absent.
    auto good = import_runtime(src, guards(), events.sink(), keln_exe, "direct", {picked_a});
    ASSERT_TRUE(good);
    EXPECT_EQ(tree(dir.at("game/direct")), std::vector<std::string>{"a.dll"});
}

TEST_F(Commands, ImportOfArchives) {
    auto c = catalog();
    auto src = sources(c);
    // This zip was written by catalog() above, so its digest is the one in the arc entry.
    std::string arc = dir.at("archives/arc.zip");
    // Its x.dll has the right contents, but the zip as a whole differs from arc.zip, so the
    // archive digest refuses it.
    std::string other = write_archive("other.zip", {{"bin/x.dll", "x.dll"}});
    // plain has no archive digest, so this zip is opened and gets as far as the search for P.txt.
    std::string plain_short = write_archive("plain-short.zip", {{"P.dll", "P.dll"}});

    auto list = import_runtime(src, guards(), events.sink(), keln_exe, "arc", {arc});
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(status_of(*list, "arc")["status"], "Verified");

    struct Case {
        std::string id;
        std::string file;
        std::string error;
    };
    // The error text names the digest that was received, so it is worked out from the zip itself.
    const std::string other_digest = platform::sha256_hex(platform::read_file(other).value());
    // The system's own text for a missing file.
#ifdef _WIN32
    const std::string no_such_file = "File not found (os error 2)";
#else
    const std::string no_such_file = "No such file or directory (os error 2)";
#endif
    // clang-format off
    const Case cases[] = {
        {"arc", other,
         "other.zip is not a verified file or archive for Archive Package arc: SHA-256 mismatch for the runtime "
         "archive. Expected " + arc_digest + ", received " + other_digest},
        {"plain", plain_short,
         "plain-short.zip is not a verified file or archive for Archive Package plain: Finding P.txt in the runtime "
         "archive: No such file"},
        {"plain", dir.write("picked/notes.txt", "plain text"),
         "notes.txt is not a verified file or archive for Archive Package plain: Opening the runtime archive: Not a "
         "zip archive"},
        {"plain", dir.at("picked/absent.dll"),
         "Opening " + dir.at("picked/absent.dll") + ": " + no_such_file},
        {"plain", "/", "Missing file name"},
    };
    // clang-format on
    for (const auto& k : cases) {
        // The first three cases name the picked file and the package title before the cause. An
        // absent file is reported with its full path, and "/" fails earlier because it has no last
        // part to use as a name.
        auto r = import_runtime(src, guards(), events.sink(), keln_exe, k.id, {k.file});
        ASSERT_FALSE(r) << k.error;
        EXPECT_EQ(r.error().text(), k.error);
    }
    // plain-short.zip did hold a good P.dll, but the absent P.txt stopped the import before
    // anything was placed.
    EXPECT_FALSE(platform::exists(dir.at("game/P.dll")));
    EXPECT_TRUE(no_temp_files(runtime_folder));

    // A fresh recorder, because the shared one already holds the messages of the imports above.
    Events none;
    auto empty = import_runtime(src, guards(), none.sink(), keln_exe, "plain", {});
    EXPECT_EQ(empty.error().text(), "Choose at least one runtime file");
    // The file list is empty here as well, so this also shows that the id is checked before the
    // number of files.
    auto unknown = import_runtime(src, guards(), none.sink(), keln_exe, "nope", {});
    EXPECT_EQ(unknown.error().text(), "Unknown runtime package");
    EXPECT_TRUE(none.list().empty());
}

TEST_F(Commands, AnImportedMemberContentTakesItsInstalledName) {
    Catalog c;
    // The archive digest is a filler that the picked file does not match. The import still
    // succeeds, because the file is proven by its own digest and needs no archive.
    c.packages.push_back(
        archive_package("int8", "int8", {{"dlssg_sm86.dll", "version.dll"}}, std::string(64, 'c'), "x.zip"));
    std::string picked = dir.write("picked/version.dll", content("dlssg_sm86.dll"));
    auto list = import_runtime(sources(c), guards(), events.sink(), keln_exe, "int8", {picked});
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(tree(dir.at("game/int8")), std::vector<std::string>{"dlssg_sm86.dll"});
}

}  // namespace
}  // namespace runtimes_tests
