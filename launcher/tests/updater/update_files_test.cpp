// Which names an update may write, the journal's text, and the update file writer.
#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"
#include "updater/journal.hpp"
#include "updater/update_files.hpp"

namespace {

using updater::sanitize_update_path;

TEST(SanitizeUpdatePath, AllowListAndPathRules) {
    const std::pair<const char*, const char*> cases[] = {
        // name, the joined result ("" for none)
        {"sorvane.exe", "sorvane.exe"},
        {"LICENSE", "LICENSE"},
        {"README.md", "README.md"},
        {"CHANGELOG.md", "CHANGELOG.md"},
        {"sorvane-launcher.exe", "sorvane-launcher.exe"},
        {"docs/guide.md", "docs\\guide.md"},
        {"scripts/a/b/c.ps1", "scripts\\a\\b\\c.ps1"},
        {"licenses/x.txt", "licenses\\x.txt"},
        {"shader-replace/a.fx", "shader-replace\\a.fx"},
        {"./docs/./a.md", "docs\\a.md"},
        {"././docs/a.md", "docs\\a.md"},
        {"docs\\a.md", "docs\\a.md"},
        {"docs//a.md", "docs\\a.md"},
        {"Sorvane.exe", ""},
        {"Docs/guide.md", ""},
        {"docs", ""},
        {"docs/", ""},
        {"docs\\", ""},
        {"../sorvane.exe", ""},
        {"docs/../sorvane.exe", ""},
        {"/docs/a", ""},
        {"//server/docs/a", ""},
        {"C:/docs/a", ""},
        {"c:docs/a", ""},
        {"extras/a.txt", ""},
        {".", ""},
        {"./", ""},
        {"", ""},
        {"./../docs/a", ""},
        {"docs/a:b", "docs\\a:b"},  // only Windows reads ":" otherwise
        {"docs/a.", "docs\\a."},
    };
    for (const auto& [name, expected] : cases) {
        auto r = sanitize_update_path(name, platform::NameRules{});
        EXPECT_EQ(r ? updater::update_path_text(*r) : std::string(), expected) << name;
    }
    // Under Windows rules a component ending in a dot or a blank, holding ":", or naming a device is
    // refused as well.
    for (const char* name : {"docs/a:b", "docs/a.", "docs/a ", "docs./a", "docs/x/y:z", "docs/nul", "docs/CON.md",
                             "scripts/aux/x.ps1", "docs/com1.txt"})
        EXPECT_FALSE(sanitize_update_path(name, platform::windows_name_rules()).has_value()) << name;
    for (const char* name : {"docs/a.b", "docs/null.md", "docs/com10.md", "docs/console.md"})
        EXPECT_TRUE(sanitize_update_path(name, platform::windows_name_rules()).has_value()) << name;
    EXPECT_TRUE(sanitize_update_path("docs/nul", platform::NameRules{}).has_value());
}

TEST(Journal, WrittenByteForByteAndReadBack) {
    // The second entry carries a backslash, quotes and no old hash, so one journal covers the
    // escaping and the null.
    updater::Journal j{std::string(64, 'a'),
                       {{"sorvane.exe", std::string(64, 'b')}, {"docs\\a \"q\".md", std::nullopt}}};
    auto text = updater::write_journal(j);
    ASSERT_TRUE(text.has_value());
    // Key order and the absence of blanks are part of the format. The four backslashes in this
    // literal are two in the JSON text and one in the path.
    EXPECT_EQ(*text, "{\"launcher_sha\":\"" + std::string(64, 'a') + "\",\"files\":[[\"sorvane.exe\",\"" +
                         std::string(64, 'b') + "\"],[\"docs\\\\a \\\"q\\\".md\",null]]}");
    auto back = updater::parse_journal(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->files.at(1).path, "docs\\a \"q\".md");
    EXPECT_FALSE(back->files.at(1).old_sha.has_value());

    EXPECT_EQ(updater::write_journal({"x", {}}).value(), R"({"launcher_sha":"x","files":[]})");
    // The byte 0xff cannot occur in UTF-8. Writing fails with an error, so a path is not stored in
    // an altered form that would name another file.
    EXPECT_EQ(updater::write_journal({"x", {{"docs\\\xff", std::nullopt}}}).error().text(),
              "path contains invalid UTF-8 characters");
}

TEST(Journal, Reading) {
    // A journal reads as an object or as an array with its fields in order. Unknown keys are
    // passed over, but an entry must have exactly two elements, the path and a string or null: one
    // or three elements are an error that names the count.
    const std::pair<const char*, const char*> cases[] = {
        // text, the start of the error ("" when it reads)
        {R"( {"launcher_sha":"x","files":[["a",null]],"extra":{"k":[1]}} )", ""},
        {R"(["x",[["a","d"]]])", ""},
        {R"({"launcher_sha":"x"})", "missing field `files`"},
        {R"({"files":[]})", "missing field `launcher_sha`"},
        {R"({"launcher_sha":"x","launcher_sha":"y","files":[]})", "duplicate field `launcher_sha`"},
        {R"({"launcher_sha":"x","files":[["a"]]})", "invalid length 1"},
        {R"({"launcher_sha":"x","files":[["a",null,1]]})", "invalid length 3"},
        {R"({"launcher_sha":"x","files":[["a",3]]})", "invalid type: integer `3`"},
        {R"({"launcher_sha":"x","files":[]} [])", "trailing characters"},
        {R"(["x"])", "missing field `files`"},
    };
    for (const auto& [text, error] : cases) {
        auto r = updater::parse_journal(text);
        // An empty expectation marks a text that has to parse. The streamed r.error() below is
        // evaluated only when the assertion fails, so it is not touched on success.
        if (*error == '\0') {
            EXPECT_TRUE(r.has_value()) << text << ": " << r.error().text();
        } else {
            ASSERT_FALSE(r.has_value()) << text;
            EXPECT_TRUE(r.error().text().starts_with(error)) << r.error().text();
            EXPECT_NE(r.error().text().find(" at line "), std::string::npos) << r.error().text();
        }
    }
}

// The hook is state shared by the whole process. Clearing it in the destructor keeps it from
// reaching later tests even when an ASSERT leaves the test early. An earlier hook is not restored,
// so guards must not be nested.
class HookGuard {
public:
    explicit HookGuard(updater::FileOperationHook hook) { updater::set_file_operation_hook(std::move(hook)); }
    ~HookGuard() { updater::set_file_operation_hook({}); }
};

TEST(WriteUpdateFile, WritesThroughATemporaryFileAndCreatesFolders) {
    testing_support::TempDir dir;
    ASSERT_TRUE(updater::write_update_file(dir.at("docs/deep/a.md"), "one"));
    // The second write finds both the folders and the file in place and has to replace the
    // content.
    ASSERT_TRUE(updater::write_update_file(dir.at("docs/deep/a.md"), "two"));
    EXPECT_EQ(dir.read("docs/deep/a.md"), "two");
    EXPECT_EQ(platform::list_folder(dir.at("docs/deep"))->size(), 1u);  // no temporary file left

    // A folder on the way that is a file.
    dir.write("scripts", "a file");
    // The error names the parent folder, not the file, because creating the folder comes before
    // any writing.
    auto blocked = updater::write_update_file(dir.at("scripts/x.ps1"), "x");
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().text().starts_with("Creating folder " + dir.at("scripts") + ": "))
        << blocked.error().text();
}

TEST(WriteUpdateFile, ATargetTheRenameCannotReplaceIsDeletedFirst) {
    testing_support::TempDir dir;
    std::string target = dir.write("README.md", "old");
#ifndef _WIN32
    // A read-only file is never replaced by a rename, but it can be deleted. (On Windows it can be neither.)
    ASSERT_EQ(std::system(("chmod a-w '" + target + "'").c_str()), 0);
#endif
    ASSERT_TRUE(updater::write_update_file(target, "new"));
    EXPECT_EQ(dir.read("README.md"), "new");

    // Neither replaceable nor deletable: the old file stays and the message says what to do.
    HookGuard hook([](std::string_view op) -> common::Result<> {
        // The hook sees the name of each step before its outcome is settled; an error returned
        // here counts as that step's failure, and other steps go on as usual.
        if (op == "rename over target" || op == "remove target") return common::fail("in use");
        return {};
    });
    auto r = updater::write_update_file(target, "newer");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Could not replace " + target + " — close SORVANE / the game before updating: in use");
    EXPECT_EQ(dir.read("README.md"), "new");
    // One entry is the target itself: the temporary file is cleaned up on this failure as well.
    EXPECT_EQ(platform::list_folder(dir.path())->size(), 1u);
}

TEST(WriteUpdateFile, ASecondFailedRenameIsReported) {
    testing_support::TempDir dir;
    std::string target = dir.write("LICENSE", "old");
    // "remove target" is let through here. The first rename fails, the target is deleted, and the
    // second rename fails too, which gives the "Replacing" message in place of "Could not
    // replace".
    HookGuard hook([](std::string_view op) -> common::Result<> {
        if (op == "rename over target") return common::fail("busy");
        return {};
    });
    auto r = updater::write_update_file(target, "new");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "Replacing " + target + ": busy");
    // Unlike a failed deletion, this path does not keep the old content.
    EXPECT_EQ(platform::list_folder(dir.path())->size(), 0u);  // the target was deleted, the temp file too
}

TEST(WriteUpdateFile, NoParent) {
    // The root has no parent, so the call fails before there is a folder to create or to write
    // into.
    EXPECT_EQ(updater::write_update_file("/", "x").error().text(), "Missing destination parent directory");
}

}  // namespace
