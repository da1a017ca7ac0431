/*
 * Builds small zip archives in a temporary folder from JSON descriptions, opens them through a
 * file handle and checks member lookup, content and exact error texts. Failures are expected at
 * three separate stages: opening the archive, opening a member, and reading its data. Each test
 * therefore calls value() on the stages that must succeed and inspects the error only at the stage
 * under test.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/file.hpp"
#include "platform/zip.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_fixture.hpp"

namespace {

using nlohmann::json;

// Reads until a call yields 0 bytes, which marks the end; an error drops what was gathered and is
// passed on. The small default piece makes even "stored bytes" (12 bytes) need at least two reads,
// so resuming inside a member is covered. The piece must be above 0, or the buffer has no room for
// data.
common::Result<std::string> read_member(platform::ZipMember& m, std::size_t piece = 7) {
    std::string out;
    std::vector<char> buf(piece);
    for (;;) {
        auto n = m.read(buf);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return out;
        out.append(buf.data(), *n);
    }
}

TEST(Zip, MembersByNameAndByIndexWithDeclaredSizes) {
    testing_support::TempDir dir;
    std::string path = dir.at("a.zip");
    std::string big(300000, 'x');
    // Two names differ only in case, so a lookup blind to case would stop at index 1 instead of 2.
    testing_support::make_zip(path, json::array({{{"name", "bin/x64/a.dll"}, {"data", "stored bytes"}},
                                                 {{"name", "B.txt"}, {"data", big}, {"method", "deflated"}},
                                                 {{"name", "b.txt"}, {"data", "lower"}}}));
    auto file = platform::File::open_read(path).value();
    auto zip = platform::ZipArchive::open(file).value();
    ASSERT_EQ(zip.count(), 3u);
    EXPECT_EQ(zip.entry(1).value().name, "B.txt");
    EXPECT_EQ(zip.entry(1).value().size, big.size());
    EXPECT_EQ(zip.find("b.txt"), 2u);  // names compare with regard to case
    EXPECT_EQ(zip.find("bin/x64/A.dll"), std::nullopt);

    auto a = zip.open_member("bin/x64/a.dll").value();
    EXPECT_EQ(read_member(a).value(), "stored bytes");
    auto b = zip.open_member(std::size_t{1}).value();
    // 300000 bytes in pieces of at most 131072 take at least three reads, so inflating has to
    // carry on across calls.
    EXPECT_EQ(read_member(b, 131072).value(), big);

    auto none = zip.open_member("missing.dll");
    // The assertion leaves the test here if the open succeeded, because error() may be asked only
    // of a failed result.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "No such file");
}

TEST(Zip, AMemberIsFoundByItsStoredNameExactly) {
    testing_support::TempDir dir;
    std::string path = dir.at("a.zip");
    testing_support::make_zip(
        path, json::array({{{"name", "docs/Xuide.md"}, {"data", "cp437"}}, {{"name", "b.txt"}, {"data", "b"}}}));
    // A name stored in CP437 (no UTF-8 flag): byte 0x90 is "É" there, and no UTF-8 on its own.
    std::string bytes = dir.read("a.zip");
    // Patches every occurrence, since a zip repeats the name in the local header and the central
    // directory. Offset 5 is the "X" after "docs/"; one byte replaces one byte, so no recorded
    // length or offset shifts. The patched spot no longer matches, which lets the search move on
    // from the same position.
    for (auto at = bytes.find("docs/X"); at != std::string::npos; at = bytes.find("docs/X", at)) bytes[at + 5] = '\x90';
    dir.write("a.zip", bytes);

    auto file = platform::File::open_read(path).value();
    auto zip = platform::ZipArchive::open(file).value();
    const std::string stored = zip.entry(0).value().name;
    EXPECT_EQ(stored, "docs/\x90uide.md");
    EXPECT_EQ(zip.find(stored), 0u);
    EXPECT_EQ(zip.find("docs/\u00c9uide.md"), std::nullopt);
    // The explicit length 7 keeps the NUL and the "x"; without it the string would end at "b.txt"
    // and match index 1.
    EXPECT_EQ(zip.find(std::string("b.txt\0x", 7)), std::nullopt);  // a NUL does not end the name
    EXPECT_EQ(zip.find("b.txt"), 1u);
}

TEST(Zip, DamagedMembersFailWhenRead) {
    struct Case {
        const char* damage;
        const char* method;
        const char* expected;
    };
    // Each kind of damage must stay unnoticed until data is read: opening the archive and the
    // member both succeed below.
    const Case cases[] = {
        {"crc", "stored", "The archive member m.dll is damaged (CRC error)"},
        {"inflate", "deflated", "The archive member m.dll is damaged (Zlib error: data error)"},
        {"short_size", "stored", "The archive member m.dll is damaged (it holds more data than declared)"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        std::string path = dir.at("d.zip");
        testing_support::make_zip(
            path,
            json::array(
                {{{"name", "m.dll"}, {"data", std::string(5000, 'q')}, {"method", c.method}, {"damage", c.damage}}}));
        auto file = platform::File::open_read(path).value();
        auto zip = platform::ZipArchive::open(file).value();
        auto m = zip.open_member("m.dll").value();
        auto r = read_member(m, 1024);
        ASSERT_FALSE(r) << c.damage;
        EXPECT_EQ(r.error().text(), c.expected) << c.damage;
    }
}

TEST(Zip, UnreadableArchivesAndMembers) {
    testing_support::TempDir dir;
    auto junk = platform::File::open_read(dir.write("junk.zip", "not an archive at all")).value();
    auto r = platform::ZipArchive::open(junk);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Not a zip archive");

    std::string path = dir.at("odd.zip");
    testing_support::make_zip(path, json::array({{{"name", "enc.dll"}, {"data", "secret"}, {"damage", "encrypted"}},
                                                 {{"name", "bz.dll"}, {"data", "packed"}, {"method", "bzip2"}}}));
    auto file = platform::File::open_read(path).value();
    auto zip = platform::ZipArchive::open(file).value();
    // The archive itself opens although neither member can be read; the refusal comes from
    // open_member, before any read.
    auto enc = zip.open_member("enc.dll");
    ASSERT_FALSE(enc);
    EXPECT_EQ(enc.error().text(), "No password provided");
    auto bz = zip.open_member("bz.dll");
    ASSERT_FALSE(bz);
    EXPECT_EQ(bz.error().text(), "Compression method not supported");
}

}  // namespace
