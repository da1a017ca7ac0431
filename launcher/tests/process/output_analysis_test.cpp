#include "process/output_analysis.hpp"

#include <gtest/gtest.h>

namespace process {
namespace {

struct Seen {
    RunOutcome outcome;
    ProcessStatus status;
    std::optional<std::string> pending;
    std::string lower;
};

Seen analyse(Kind kind, std::initializer_list<std::string_view> lines) {
    Seen s;
    for (auto line : lines) analyse_line(line, kind, s.outcome, s.status, s.pending, s.lower);
    return s;
}

TEST(OutputAnalysis, ShaderProgressLines) {
    using N = std::optional<std::uint64_t>;
    struct Case {
        std::string line;
        N done, total;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"  PROGRESS 12/10 pipelines done", 10, 10, "  PROGRESS 12/10 pipelines done"},
        {"PROGRESS +3/+9", 3, 9, "PROGRESS +3/+9"},
        {"\tPROGRESS 1/2", 1, 2, "\tPROGRESS 1/2"},
        {"\u3000PROGRESS 1/2", 1, 2, "\u3000PROGRESS 1/2"},
        {"\u3000programs 1 translated of 2", 1, 2, "\u3000programs 1 translated of 2"},
        {"Containers 4 of 9", {}, {}, "Containers 4 of 9"},
        {"PROGRESS 3/0", {}, {}, {}},
        {"PROGRESS 3/x", {}, {}, {}},
        {"PROGRESS -3/9", {}, {}, {}},
        {"PROGRESS 99999999999999999999/9", {}, {}, {}},
        {"progress 3/9", {}, {}, {}},
        {"programs 7 translated of 9 (2 cached)", 7, 9, "programs 7 translated of 9 (2 cached)"},
        {"Programs 7 translated of 9", {}, {}, "Programs 7 translated of 9"},
        {"programs: compiling", {}, {}, {}},
        {"programs  scanning", {}, {}, "programs  scanning"},
        {"containers 4 of 9", {}, {}, "containers 4 of 9"},
        {"  containers 4", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto s = analyse(Kind::shaders, {c.line});
        EXPECT_EQ(s.status.done, c.done) << c.line;
        EXPECT_EQ(s.status.total, c.total) << c.line;
        EXPECT_EQ(s.pending, c.message) << c.line;
        // In play and profile runs these lines change nothing but the log.
        for (Kind other : {Kind::play, Kind::profile}) {
            auto o = analyse(other, {c.line});
            EXPECT_FALSE(o.status.done || o.pending) << c.line;
        }
    }
    // A later line of a batch replaces the message; progress stays from the earlier one.
    auto s = analyse(Kind::shaders, {"PROGRESS 1/4", "containers 2"});
    EXPECT_EQ(s.status.done, 1u);
    EXPECT_EQ(s.pending, "containers 2");
}

TEST(OutputAnalysis, DeviceRemovalReason) {
    using R = std::optional<std::uint32_t>;
    struct Case {
        std::vector<std::string_view> lines;
        R reason;
    };
    const Case cases[] = {
        {{"D3D12: device lost; DXGI_REMOVAL_REASON=0x887A0006"}, 0x887A0006u},
        {{"x; dxgi_removal_reason=0x00000001"}, {}},
        {{"dxgi_removal_reason=0x887A0006"}, {}},
        {{"x; dxgi_removal_reason=0x887A000601"}, {}},
        {{"x; dxgi_removal_reason=0x887a0005 more", "y; dxgi_removal_reason=0x887A0007"}, 0x887A0005u},
        {{"x; dxgi_removal_reason=0x00000001", "y; dxgi_removal_reason=0x887A0007"}, 0x887A0007u},
    };
    for (const auto& c : cases) {
        Seen s;
        for (auto l : c.lines) analyse_line(l, Kind::play, s.outcome, s.status, s.pending, s.lower);
        EXPECT_EQ(s.outcome.removal_reason, c.reason) << c.lines[0];
    }
}

TEST(OutputAnalysis, PanicExceptionBlockAndUnknownSubcommand) {
    auto s = analyse(Kind::play, {
                                     "thread 'main' Panicked At src/x.rs:3:5: oops  ",
                                     "later: panicked at other",
                                     "  keln: keln: KELN: Unhandled exception 0xE06D7363  ",
                                     "keln: unhandled exception again",
                                     "   title said: one",
                                     "Title said: two",
                                     "title said: three",
                                     "title said: four",
                                 });
    EXPECT_EQ(s.outcome.panic_text, "Panicked At src/x.rs:3:5: oops");
    // Lower-case "keln: " prefixes are stripped however often they repeat, while the upper-case
    // one stays. The second exception line adds nothing, and the list stops at four entries,
    // dropping "title said: four".
    EXPECT_EQ(s.outcome.exception_lines,
              (std::vector<std::string>{"KELN: Unhandled exception 0xE06D7363", "title said: one", "Title said: two",
                                        "title said: three"}));
    EXPECT_FALSE(s.outcome.unrecognized_subcommand);

    for (std::string_view line :
         {"error: unrecognized subcommand 'prepare-shaders'", "Unknown command: PREPARE-SHADERS",
          "error: unexpected argument prepare-shaders", "prepare-shaders: unknown subcommand"})
        EXPECT_TRUE(analyse(Kind::shaders, {line}).outcome.unrecognized_subcommand) << line;
    // The complaint alone is not enough: it must also name prepare-shaders.
    EXPECT_FALSE(analyse(Kind::shaders, {"unknown subcommand translate"}).outcome.unrecognized_subcommand);
}

}  // namespace
}  // namespace process
