// Release versions: the order of two versions is a total order (reflexive, antisymmetric), and a version
// written back as text reads as the same version.
#include <fuzzer/FuzzedDataProvider.h>

#include <fmt/format.h>

#include "check.hpp"
#include "updater/release_version.hpp"

namespace {

// Adds the dash only when there is a pre-release part: 1.2.3 with pre "rc1" gives "1.2.3-rc1", and
// with an empty pre "1.2.3".
std::string version_text(const updater::ReleaseVersion& v) {
    auto text = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
    if (!v.pre.empty()) text += "-" + v.pre;
    return text;
}

// Compares field by field without the ordering function, so it can serve as a check on it.
bool same(const updater::ReleaseVersion& a, const updater::ReleaseVersion& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre == b.pre;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Takes at most 40 bytes; the second string gets whatever is left, so it must be read last.
    const auto first = in.ConsumeRandomLengthString(40);
    const auto second = in.ConsumeRemainingBytesAsString();
    auto a = updater::parse_release_version(first);
    auto b = updater::parse_release_version(second);
    for (const auto* v : {&a, &b}) {
        // v points to a parse result, so *v tests for success and **v is the version.
        if (!*v) continue;
        FUZZ_CHECK(updater::compare_release_versions(**v, **v) == std::strong_ordering::equal);
        auto again = updater::parse_release_version(version_text(**v));
        FUZZ_CHECK(again.has_value() && same(*again, **v));
    }
    if (a && b) {
        auto ab = updater::compare_release_versions(*a, *b);
        auto ba = updater::compare_release_versions(*b, *a);
        // With equality checked both ways below, this also forces a greater ab to come with a
        // lesser ba.
        FUZZ_CHECK((ab == std::strong_ordering::less) == (ba == std::strong_ordering::greater));
        FUZZ_CHECK((ab == std::strong_ordering::equal) == (ba == std::strong_ordering::equal));
        FUZZ_CHECK((ab == std::strong_ordering::equal) == same(*a, *b));
    }
    return 0;
}
