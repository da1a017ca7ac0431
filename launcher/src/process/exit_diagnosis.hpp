#pragma once
// The message for a run of the runtime that ended with a non-zero exit code the runner does not word
// itself: a device removal, an internal error of the runtime, an exhausted commit limit, a known crash
// signature in the game's crashes.log or in the runtime's exception report, or the plain exit code.
// Pure text work plus at most one read of one crashes.log; never fails, never writes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/run_slot.hpp"

namespace process {

// What the runner collected from one runtime process.
struct RunOutcome {
    std::vector<std::string> exception_lines;  // 0 to 4: the report's first line and "title said:" lines
    std::optional<std::string> panic_text;     // from "panicked at " to the end of that line
    std::optional<std::uint32_t> removal_reason;
    std::int32_t exit_code = 0;  // Windows status codes are negative here; compared by their 32-bit pattern
    bool unrecognized_subcommand = false;  // the runtime does not know `prepare-shaders`
    bool compatibility_mode = false;       // the `translate` fallback of a shaders run
};

// The message, for the run's kind, with the configured data folder and the runtime folder the run used
// (either may be empty or invalid). `now` is the clock the crash log's age is measured against.
std::string explain_exit(Kind kind, const RunOutcome& outcome, const std::string& data_dir,
                         const std::string& runtime_folder);
std::string explain_exit(Kind kind, const RunOutcome& outcome, const std::string& data_dir,
                         const std::string& runtime_folder, std::chrono::system_clock::time_point now);

std::string explain_device_removed(std::uint32_t reason, std::int32_t exit_code);
// For exit code 0xE06D7363; `crash_text` as built, not lower-cased.
std::string explain_cpp_exception(Kind kind, std::string_view crash_text);

// The pieces, for tests.

// Lines split at LF, a CR right before an LF removed; a last line without LF counts, a final LF adds none.
std::vector<std::string_view> split_crash_lines(std::string_view text);
// The last `count` lines joined with LF.
std::string last_lines(std::string_view text, std::size_t count);
// The tail of the first existing crashes.log (runtime folder, then data folder) when it is fresh, then the
// exception lines, each after an LF.
std::string build_crash_text(const RunOutcome& outcome, const std::string& data_dir, const std::string& runtime_folder,
                             std::chrono::system_clock::time_point now);

}  // namespace process
