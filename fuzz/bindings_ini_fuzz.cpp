// bindings.ini: a text that reads and passes the writer's checks writes a file that reads back as the
// same bindings, and that file is written again unchanged.
#include "bindings/bindings_file.hpp"
#include "check.hpp"
#include "common/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz_text(data, size);
    // The file reader refuses text that is not UTF-8 before parsing it.
    if (!common::is_valid_utf8(text)) return 0;
    auto read = bindings::parse_bindings_text(text);
    if (!read) {
        FUZZ_CHECK(read.error().text().starts_with("bindings.ini line "));
        return 0;
    }
    auto normalised = bindings::validate_bindings(*read);
    if (!normalised) return 0;

    const auto written = bindings::compose_bindings_text(*normalised);
    auto back = bindings::parse_bindings_text(written);
    FUZZ_CHECK(back.has_value());
    auto back_normalised = bindings::validate_bindings(*back);
    FUZZ_CHECK(back_normalised.has_value());
    FUZZ_CHECK(*back_normalised == *normalised);
    FUZZ_CHECK(bindings::compose_bindings_text(*back_normalised) == written);
    return 0;
}
