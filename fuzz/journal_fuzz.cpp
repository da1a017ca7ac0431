// The update journal index.json: a text that reads writes back to a journal that reads as the same, and
// that text is written again unchanged.
#include "check.hpp"
#include "updater/journal.hpp"

namespace {

bool same(const updater::Journal& a, const updater::Journal& b) {
    if (a.launcher_sha != b.launcher_sha || a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].path != b.files[i].path || a.files[i].old_sha != b.files[i].old_sha) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto journal = updater::parse_journal(fuzz_text(data, size));
    if (!journal) {
        FUZZ_CHECK(!journal.error().text().empty());
        return 0;
    }
    auto text = updater::write_journal(*journal);
    FUZZ_CHECK(text.has_value());
    auto back = updater::parse_journal(*text);
    FUZZ_CHECK(back.has_value() && same(*back, *journal));
    auto again = updater::write_journal(*back);
    FUZZ_CHECK(again.has_value() && *again == *text);
    return 0;
}
