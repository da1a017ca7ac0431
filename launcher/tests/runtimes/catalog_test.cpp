/*
 * Checks the built-in package catalog and the text form of its digests. Lookups, folders and
 * source URLs are read straight from the shared built-in catalog, while the digest tests write it
 * out with digests_text and read that text back with catalog_with_digests. The refusal cases are
 * small edits of that same text, so their expected line numbers depend on how many lines the
 * built-in catalog writes.
 */
#include <gtest/gtest.h>

#include "platform/path.hpp"
#include "runtimes/catalog.hpp"

namespace {

using runtimes::builtin_catalog;
using runtimes::catalog_with_digests;
using runtimes::digest_matches;
using runtimes::find_runtime_package;

TEST(Catalog, FindsAnEntryByItsExactId) {
    const auto& catalog = *builtin_catalog();
    // Ids are compared exactly, so a change of case, a space at either end, an empty id and a
    // longer id such as "sdl3" (beside the real "sdl") are all refused.
    for (const char* id : {"DLSS", " dlss", "dlss ", "", "sdl3"}) {
        auto r = find_runtime_package(catalog, id);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().text(), "Unknown runtime package");
    }
    EXPECT_EQ(find_runtime_package(catalog, "dlss-rr").value()->title, "NVIDIA DLSS Ray Reconstruction 310.9.16");
    EXPECT_EQ(find_runtime_package(catalog, "dlss").value()->title, "NVIDIA DLSS 310.9.16");
}

TEST(Catalog, PackageFoldersAndTheRenamedArchiveMember) {
    const auto& catalog = *builtin_catalog();
    EXPECT_EQ(runtimes::package_folder("/games/keln", *find_runtime_package(catalog, "sdl").value()), "/games/keln");
    EXPECT_EQ(runtimes::package_folder("/games/keln", *find_runtime_package(catalog, "agility").value()),
              platform::join("/games/keln", "D3D12"));
    // The installed name and the name inside the archive differ here: version.dll in the archive
    // becomes dlssg_sm86.dll on disk.
    const auto& int8 = *find_runtime_package(catalog, "dlss-int8").value();
    EXPECT_EQ(int8.files.front().name, "dlssg_sm86.dll");
    EXPECT_EQ(int8.files.front().archive_path, "version.dll");
    for (const auto& p : catalog.packages) {
        const std::string url = std::holds_alternative<runtimes::ArchiveSource>(p.source)
                                    ? std::get<runtimes::ArchiveSource>(p.source).url
                                    : std::get<runtimes::DirectSource>(p.source).base_url;
        // std::get throws for a source that is neither kind, so a third source type would have to
        // be handled in this loop.
        EXPECT_TRUE(url.starts_with("https://")) << p.id;
    }
}

TEST(Catalog, DigestsMatchByLengthThenWithoutRegardToCase) {
    const std::string lower = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    EXPECT_TRUE(digest_matches(lower, upper));
    EXPECT_TRUE(digest_matches(lower, lower));
    EXPECT_FALSE(digest_matches(lower, upper.substr(0, 63)));
    // The first 64 characters agree here, so only the length check can tell the two apart.
    EXPECT_FALSE(digest_matches(lower + "0", lower));
    EXPECT_FALSE(digest_matches(lower, "unknown"));
}

TEST(Catalog, TheBuiltInDigestsReadAndUnknownOnesMatchNothing) {
    const auto& catalog = *builtin_catalog();
    std::size_t files = 0;
    for (const auto& p : catalog.packages) {
        for (const auto& f : p.files) {
            ++files;
            EXPECT_TRUE(f.sha256 == "unknown" || f.sha256.size() == 64) << p.id << " " << f.name;
        }
    }
    // A fixed count, so adding or removing a catalog file means changing this number too.
    EXPECT_EQ(files, 29u);
    // The data file's own text reads back to the same catalog.
    auto again = catalog_with_digests(runtimes::digests_text(catalog));
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(runtimes::digests_text(*again), runtimes::digests_text(catalog));
}

TEST(Catalog, DigestFileMistakesAreRefused) {
    std::string good = runtimes::digests_text(*builtin_catalog());
    auto without_first_file = good.substr(good.find('\n') + 1);
    struct Case {
        std::string text;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {without_first_file, "No digest for agility D3D12Core.dll"},
        {good + "mfg MFGUnlocker.dll unknown\n", "Line 34: mfg MFGUnlocker.dll is given twice"},
        {good + "mfg Other.dll unknown\n", "Line 34: no catalog entry mfg Other.dll"},
        {good + "sdl [archive] unknown\n", "Line 34: no catalog entry sdl [archive]"},
        {"agility D3D12Core.dll abc\n" + without_first_file, "Line 1: a digest is 64 hexadecimal digits or \"unknown\""},
        {"agility D3D12Core.dll\n", "Line 1: expected \"<id> <name> <digest>\""},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto r = catalog_with_digests(c.text);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // Comment lines and blank lines are skipped and need no entry.
    auto with_comments = catalog_with_digests("# comment\n\n" + good);
    EXPECT_TRUE(with_comments);
}

}  // namespace
