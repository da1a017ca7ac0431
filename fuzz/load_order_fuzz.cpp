// load-order.txt: the names of any text are distinct without regard to ASCII case; the rewritten file is
// UTF-8, reads back as the names that can stand on a line, and rewriting it changes nothing.
#include <set>

#include "check.hpp"
#include "common/text.hpp"
#include "lib/load_order.hpp"
#include "lib/mod_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file is read with invalid UTF-8 replaced.
    const auto text = common::utf8_lossy(fuzz_text(data, size));
    const auto names = modman::parse_load_order(text);
    std::set<std::string> folded;
    for (const auto& name : names) {
        FUZZ_CHECK(!name.empty() && !name.starts_with('#'));
        FUZZ_CHECK(common::is_valid_utf8(name));
        FUZZ_CHECK(folded.insert(common::ascii_lower(name)).second);
    }

    const auto written = modman::compose_load_order(text, names);
    FUZZ_CHECK(common::is_valid_utf8(written));
    FUZZ_CHECK(written.ends_with("\r\n"));
    std::vector<std::string> expected;
    for (const auto& name : names)
        if (modman::reads_back_as_load_order_line(name)) expected.push_back(name);
    FUZZ_CHECK(modman::parse_load_order(written) == expected);
    FUZZ_CHECK(modman::compose_load_order(written, expected) == written);
    return 0;
}
