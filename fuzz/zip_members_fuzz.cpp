// ZIP archives as the update reads them: any bytes either fail to open or give members whose names pass
// or fail the update path check, and whose data never exceeds the declared size, good or damaged.
#include <cstdlib>
#include <vector>

#include "check.hpp"
#include "platform/temp_file.hpp"
#include "platform/zip.hpp"
#include "updater/update_files.hpp"

namespace {

// A few members' worth of data: more than that is time spent in the decompressor.
constexpr std::uint64_t kReadLimit = 1 << 20;

std::string scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = scratch_folder();
    auto file = platform::ScratchFile::create(folder, ".fuzz-zip");
    FUZZ_CHECK(file.has_value());
    FUZZ_CHECK(file->write_all(fuzz_text(data, size)).has_value());

    auto zip = platform::ZipArchive::open(file->file());
    if (!zip) return 0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < zip->count() && total < kReadLimit; ++i) {
        auto entry = zip->entry(i);
        if (!entry) continue;
        if (auto path = updater::sanitize_update_path(entry->name)) {
            FUZZ_CHECK(!path->empty());
            FUZZ_CHECK(zip->find(entry->name).has_value());
        }
        auto member = zip->open_member(i);
        if (!member) continue;
        std::uint64_t got = 0;
        std::vector<char> buffer(16384);
        while (total < kReadLimit) {
            auto n = member->read(buffer);
            if (!n || *n == 0) break;
            got += *n;
            total += *n;
        }
        FUZZ_CHECK(got <= member->entry().size);
    }
    return 0;
}
