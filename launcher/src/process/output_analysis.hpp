#pragma once
// What the runner reads out of the runtime's output lines: the device-removal reason, the internal-error
// (panic) report, the unhandled-exception block, the complaint about an unknown subcommand and, in a
// shaders run, the preparation's progress. Plain substring tests on a lower-case copy of each line that could
// hold one.

#include <optional>
#include <string>
#include <string_view>

#include "process/exit_diagnosis.hpp"
#include "process/run_events.hpp"

namespace process {

// Looks at one line. Markers go into `outcome` (its exit code and compatibility flag are not touched); in a
// shaders run progress goes into `status` and a progress or phase line becomes the batch's pending status
// message (a later line of the batch replaces an earlier one's). `lower` is a buffer the caller keeps from line
// to line, for the line's lower-case copy.
void analyse_line(std::string_view text, Kind kind, RunOutcome& outcome, ProcessStatus& status,
                  std::optional<std::string>& pending_message, std::string& lower);

// An unsigned 64-bit decimal number with an optional leading "+"; anything else, an empty text or an
// overflow is none.
std::optional<std::uint64_t> parse_count(std::string_view text);

}  // namespace process
