/*
 * Checks the capped digest, the verified copy from a reader and the staging of archive members,
 * using real files in temporary folders. Two fake readers supply input that is awkward to keep on
 * disk: a run of one letter of a chosen length, and a read that fails. The archive tests turn a
 * package description into a zip, open it through a small holder and stage the package's files
 * from it. Where content is refused, the target folder is listed afterwards and must come out
 * empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.hpp"
#include "package_fixture.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/zip.hpp"
#include "runtimes/staging.hpp"

namespace runtimes_tests {
namespace {

using runtimes::kDigestCap;
using runtimes::kPerFileCap;
using runtimes::sha256_capped;
using runtimes::stage_archive_files;
using runtimes::stage_verified_copy;

// A source of `size` bytes of 'z', handed out in pieces.
class Zeros final : public platform::Reader {
public:
    explicit Zeros(std::uint64_t size) : left_(size) {}
    // Hands out the smaller of the buffer size and what is left, so the last piece may be short
    // and later calls return 0, the end of the data. The minimum is taken in 64 bits and narrowed
    // afterwards, when it can no longer exceed the buffer size.
    common::Result<std::size_t> read(std::span<char> buffer) override {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_));
        std::fill_n(buffer.data(), n, 'z');
        left_ -= n;
        return n;
    }

private:
    std::uint64_t left_;
};

class Failing final : public platform::Reader {
public:
    common::Result<std::size_t> read(std::span<char>) override {
        return common::fail("Input/output error (os error 5)");
    }
};

TEST(Sha256Capped, EmptyAtEndAtTheCapAndPastIt) {
    // Digest of no bytes as a literal, so these checks do not lean on platform::sha256_hex.
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    Zeros none(0);
    EXPECT_EQ(sha256_capped(none).value(), empty);

    testing_support::TempDir dir;
    auto file = platform::File::open_read(dir.write("f", "abc")).value();
    EXPECT_EQ(sha256_capped(file).value(), platform::sha256_hex("abc"));
    EXPECT_EQ(sha256_capped(file).value(), empty);  // read from its end: no bytes

    // The cap is inclusive: kDigestCap bytes still give a digest, while one byte more is an error
    // and not the digest of a cut-off input.
    Zeros at_cap(kDigestCap);
    EXPECT_TRUE(sha256_capped(at_cap));
    Zeros past_cap(kDigestCap + 1);
    auto r = sha256_capped(past_cap);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "File exceeds the download limit");

    Failing failing;
    EXPECT_EQ(sha256_capped(failing).error().text(), "Input/output error (os error 5)");
}

TEST(StageVerifiedCopy, AcceptsTheCapAndRefusesOneByteMoreLeavingNoTemporaryFile) {
    testing_support::TempDir dir;
    platform::Sha256 h;
    std::string block(1 << 20, 'z');
    // Hashing block by block avoids holding kPerFileCap bytes in memory. The division counts whole
    // blocks only, so the cap must stay a multiple of 1 MiB, or this digest would cover fewer
    // bytes than the reader delivers.
    for (std::uint64_t i = 0; i < kPerFileCap / block.size(); ++i) h.update(block);
    RuntimeFile big{"big.dll", "", h.hex_digest()};

    Zeros at_cap(kPerFileCap);
    auto staged = stage_verified_copy(at_cap, dir.path(), big);
    ASSERT_TRUE(staged) << staged.error().text();
    EXPECT_EQ(platform::stat(staged->path()).value().size, kPerFileCap);
    // Assigning an error destroys the staged file held in the result, which removes its temporary
    // file. The size has to be checked before this.
    staged = common::fail("dropped");
    EXPECT_TRUE(tree(dir.path()).empty());

    // The digest in big belongs to the shorter input, yet the error expected is the size limit,
    // not a mismatch.
    Zeros past_cap(kPerFileCap + 1);
    auto r = stage_verified_copy(past_cap, dir.path(), big);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "big.dll exceeds the file size limit");
    EXPECT_TRUE(tree(dir.path()).empty());
}

TEST(StageVerifiedCopy, UpperCaseCatalogDigestsMatchAndMismatchesShowThemAsStored) {
    testing_support::TempDir dir;
    std::string src = dir.write("src/SDL3.dll", content("SDL3.dll"));
    std::string upper = common::ascii_upper(digest_of("SDL3.dll"));

    auto good = platform::File::open_read(src).value();
    auto staged = stage_verified_copy(good, dir.at("pkg"), RuntimeFile{"SDL3.dll", "SDL3.dll", upper});
    EXPECT_FALSE(staged);  // the package folder does not exist
    // The system's own text for a missing folder ("No such file or directory (os error 2)" here, "Path not
    // found (os error 3)" on Windows), then the temporary file's path.
    EXPECT_TRUE(staged.error().is_not_found()) << staged.error().text();
    // Only the start of the temporary file's name is compared. It shows that the file is created
    // inside the package folder itself.
    EXPECT_NE(staged.error().text().find(") at path \"" + platform::join(dir.at("pkg"), ".tmp")), std::string::npos)
        << staged.error().text();

    (void)platform::create_folders(dir.at("pkg"));
    // Copying starts at the file's current position, so the source is rewound before it is used
    // again; from its end it would give the digest of no bytes.
    ASSERT_TRUE(good.rewind());
    EXPECT_TRUE(stage_verified_copy(good, dir.at("pkg"), RuntimeFile{"SDL3.dll", "SDL3.dll", upper}));

    // As long as a real digest, so the copy gets as far as the comparison.
    std::string other = std::string(64, 'A');
    ASSERT_TRUE(good.rewind());
    auto bad = stage_verified_copy(good, dir.at("pkg"), RuntimeFile{"SDL3.dll", "SDL3.dll", other});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(),
              "SHA-256 mismatch for SDL3.dll. Expected " + other + ", received " + digest_of("SDL3.dll"));
    EXPECT_TRUE(tree(dir.at("pkg")).empty());
    EXPECT_EQ(dir.read("src/SDL3.dll"), content("SDL3.dll"));  // the source is only read

    Failing failing;
    EXPECT_EQ(stage_verified_copy(failing, dir.at("pkg"), RuntimeFile{"x", "", other}).error().text(),
              "Input/output error (os error 5)");
    EXPECT_TRUE(tree(dir.at("pkg")).empty());
}

// The files of the accelerator package: the first from "version.dll", the other eight under their names.
std::vector<std::pair<std::string, std::string>> int8_files() {
    // Each pair is the installed name, then the member path. Only this one differs between the
    // two, so it is the entry that shows members being looked up by path and not by installed
    // name.
    std::vector<std::pair<std::string, std::string>> f = {{"dlssg_sm86.dll", "version.dll"}};
    for (const char* n :
         {"dlssg_sm86/backend/sm86_backend.dll", "dlssg_sm86/kernels/fg_kernels.dll",
          "dlssg_sm86/runtime/nvngx_dlssg.dll", "dlssg_sm86/sr/nvngx_dlss.dll", "dlssg_sm86/sr/sr_kernels.dll",
          "dlssg_sm86/rr/nvngx_dlssd.dll", "dlssg_sm86/rr/rr_kernels.dll", "THIRD_PARTY_NOTICES.txt"})
        f.emplace_back(n, n);
    return f;
}

// An archive with the file it reads, which stays in place while the archive lives.
struct Archive {
    // Members are initialised in declaration order, so file must stay declared before zip, which
    // is opened from it. Destruction runs the other way, and zip goes first.
    explicit Archive(const std::string& path)
        : file(platform::File::open_read(path).value()), zip(platform::ZipArchive::open(file).value()) {}
    platform::File file;
    platform::ZipArchive zip;
};

TEST(StageArchiveFiles, StagesEveryFileByItsMemberAndIgnoresOtherMembers) {
    testing_support::TempDir dir;
    auto package = archive_package("int8", "int8", int8_files(), std::nullopt, "int8.zip");
    json listing = json::array({{{"name", "README.md"}, {"data", "docs"}}});
    for (const auto& f : package.files) listing.push_back({{"name", f.archive_path}, {"data", content(f.name)}});
    // Shares its last path part with the wanted version.dll, so a lookup that ignored folders
    // could pick the wrong member.
    listing.push_back({{"name", "arm64/version.dll"}, {"data", "other platform"}});
    testing_support::make_zip(dir.at("int8.zip"), listing);
    (void)platform::create_folders(dir.at("pkg"));

    Archive a(dir.at("int8.zip"));
    auto staged = stage_archive_files(a.zip, dir.at("pkg"), package.files);
    ASSERT_TRUE(staged) << staged.error().text();
    ASSERT_EQ(staged->size(), 9u);
    EXPECT_EQ((*staged)[0].file.name, "dlssg_sm86.dll");
    EXPECT_EQ(platform::read_file((*staged)[0].temp.path()).value(), content("dlssg_sm86.dll"));
}

TEST(StageArchiveFiles, AMissingOrDamagedMemberStopsAndDropsWhatWasStaged) {
    testing_support::TempDir dir;
    auto package = archive_package("int8", "int8", int8_files(), std::nullopt, "int8.zip");
    (void)platform::create_folders(dir.at("pkg"));
    // An empty string matches no member, so each case has one fault. The faults sit at the first,
    // eighth and fifth of the nine files, both at the start of the list and well into it.
    struct Case {
        std::string leave_out;  // member left out of the archive
        std::string damage;     // member whose data is damaged
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"version.dll", "", "Finding version.dll in the runtime archive: No such file"},
        {"dlssg_sm86/rr/rr_kernels.dll", "", "Finding dlssg_sm86/rr/rr_kernels.dll in the runtime archive: No such file"},
        {"", "dlssg_sm86/sr/nvngx_dlss.dll", "The archive member dlssg_sm86/sr/nvngx_dlss.dll is damaged (CRC error)"},
    };
    // clang-format on
    for (const auto& c : cases) {
        json listing = json::array();
        for (const auto& f : package.files) {
            if (f.archive_path == c.leave_out) continue;
            json m = {{"name", f.archive_path}, {"data", content(f.name)}};
            if (f.archive_path == c.damage) m["damage"] = "crc";
            listing.push_back(m);
        }
        std::string zip = dir.at("case.zip");
        (void)platform::remove_file(zip);
        testing_support::make_zip(zip, listing);
        // Lives until the end of this pass, so the zip is closed before the next pass removes and
        // rebuilds it under the same name.
        Archive a(zip);
        auto staged = stage_archive_files(a.zip, dir.at("pkg"), package.files);
        ASSERT_FALSE(staged) << c.error;
        EXPECT_EQ(staged.error().text(), c.error);
        // The failed result is still alive here, so the clean-up must have happened inside the
        // call.
        EXPECT_TRUE(tree(dir.at("pkg")).empty()) << c.error;
    }
}

}  // namespace
}  // namespace runtimes_tests
