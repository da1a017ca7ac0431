// Mod names: matching is symmetric and reflexive; a valid name is a mod's name; a match picks a file whose
// name matches.
#include <fuzzer/FuzzedDataProvider.h>

#include "check.hpp"
#include "lib/mod_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> files;
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) files.push_back(in.ConsumeRandomLengthString(24));
    const std::string name = in.ConsumeRemainingBytesAsString();

    if (modman::validate_mod_name(name)) {
        FUZZ_CHECK(modman::has_mod_extension(name));
        FUZZ_CHECK(name.find_first_of("/\\:") == std::string::npos);
    }
    if (modman::is_asi_name(name)) FUZZ_CHECK(modman::has_mod_extension(name));
    (void)modman::reads_back_as_load_order_line(name);
    FUZZ_CHECK(modman::names_match(name, name));
    for (const auto& file : files) FUZZ_CHECK(modman::names_match(file, name) == modman::names_match(name, file));

    // A name picks the first file it matches; only a name that matches none may be ambiguous.
    auto match = modman::match_mod_name(files, name);
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < files.size() && !first; ++i)
        if (modman::names_match(files[i], name)) first = i;
    if (first) {
        FUZZ_CHECK(match.has_value() && *match == first);
    } else if (match && *match) {
        FUZZ_CHECK(**match < files.size());
    }
    return 0;
}
