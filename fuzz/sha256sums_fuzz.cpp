// SHA256SUMS.txt: the digest found for the update archive is 64 lower-case hexadecimal digits that the
// file holds (in either case), and prefixing the file with an unrelated line finds the same digest.
#include "check.hpp"
#include "common/text.hpp"
#include "updater/install_update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz_text(data, size);
    auto digest = updater::find_archive_digest(text);
    if (!digest) return 0;
    FUZZ_CHECK(digest->size() == 64);
    FUZZ_CHECK(digest->find_first_not_of("0123456789abcdef") == std::string::npos);
    FUZZ_CHECK(common::ascii_lower(text).find(*digest) != std::string::npos);
    auto again = updater::find_archive_digest("0000  other-file.zip\n" + std::string(text));
    FUZZ_CHECK(again == digest);
    return 0;
}
