/*
 * Takes a scratch file through its life on the real file system: created in a folder, written,
 * rewound and read back, then either deleted when dropped or moved onto a target. Each test has a
 * temporary folder of its own. Inner blocks end the scratch file's life before that folder is
 * examined, so the listing shows what its destructor left behind.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/temp_file.hpp"
#include "testing/temp_dir.hpp"

namespace {

using platform::ScratchFile;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    auto entries = platform::list_folder(folder).value();
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// Reads from the current position on. The three-byte buffer makes "hello" take more than one read,
// and a read of zero bytes ends the loop.
std::string read_all(ScratchFile& f) {
    std::string out;
    std::array<char, 3> buf;
    for (;;) {
        auto n = f.read(buf).value();
        if (n == 0) return out;
        out.append(buf.data(), n);
    }
}

TEST(ScratchFile, NamedWithPrefixAndSixLettersOrDigitsAndDeletedWhenDropped) {
    testing_support::TempDir dir;
    std::string path;
    {
        auto f = ScratchFile::create(dir.path()).value();
        path = f.path();
        auto name = platform::file_name(path);
        ASSERT_EQ(name.size(), 10u);
        EXPECT_EQ(name.substr(0, 4), ".tmp");
        for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
        ASSERT_TRUE(f.write_all("hello"));
        // Writing left the position at the end; without this the read would find nothing.
        ASSERT_TRUE(f.rewind());
        EXPECT_EQ(read_all(f), "hello");
        EXPECT_TRUE(platform::is_file(path));
    }
    EXPECT_FALSE(platform::exists(path));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ScratchFile, PersistReplacesTheTargetAndKeepsTheFile) {
    testing_support::TempDir dir;
    std::string target = dir.write("target.dll", "old");
    {
        auto f = ScratchFile::create(dir.path()).value();
        ASSERT_TRUE(f.write_all("new"));
        ASSERT_TRUE(f.persist(target));
    }
    // The scratch file is gone by now, so its destructor must have spared the file that was
    // persisted.
    EXPECT_EQ(dir.read("target.dll"), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target.dll"});
}

TEST(ScratchFile, ErrorsNameTheFileAndAFailedPersistStillDeletes) {
    testing_support::TempDir dir;
    auto missing = ScratchFile::create(dir.at("absent"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, common::ErrorKind::not_found);
    // The letters after ".tmp" differ from run to run, so the expected text stops there, without a
    // closing quote.
    EXPECT_NE(missing.error().text().find(" at path \"" + platform::join(dir.at("absent"), ".tmp")), std::string::npos)
        << missing.error().text();
#ifndef _WIN32  // the system's own text
    EXPECT_TRUE(missing.error().text().starts_with("No such file or directory (os error 2) at path"))
        << missing.error().text();
#endif

    dir.mkdir("busy/inner");  // a folder that is not empty cannot be replaced by a file
    {
        auto f = ScratchFile::create(dir.path()).value();
        auto r = f.persist(dir.at("busy"));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().text().starts_with("failed to persist temporary file: ")) << r.error().text();
#ifndef _WIN32  // the system's own text
        EXPECT_EQ(r.error().text(), "failed to persist temporary file: Is a directory (os error 21)");
#endif
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"busy"});
}

}  // namespace
