#pragma once
// The runner thread of one run: it runs the kind's sequence of runtime processes, reads their output
// through two reader threads per process, writes every line to launcher.log and sends it to the page in
// batches, picks progress and crash markers out of the lines, notices the exit, and ends the run with one
// final status, holding the run slot until that has been sent.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "process/exit_diagnosis.hpp"
#include "process/launch_command.hpp"
#include "process/run_events.hpp"
#include "process/run_slot.hpp"
#include "settings/config.hpp"

namespace process {

// What the shader-replace scan found that does not belong to the runtime.
struct ForeignShaders {
    std::size_t count = 0;
    bool pack_version_found = false;  // a `.shader-pack-version` file among them
};

// What a run needs from outside its own area. The launcher fills them from the hardware information and
// the PC checks; a member left empty counts as "nothing there" (no GPU name, elevation refused, no scan).
struct RunServices {
    // The description of the adapter the game will run on.
    std::function<std::optional<std::string>()> gpu_name;
    // The runtime's `nvprofile` through the system's consent prompt; true when the profile is in place.
    std::function<bool(const std::string& keln_exe, const std::string& runtime_folder)> apply_nvidia_profile_elevated;
    // The foreign files of the shader-replace folder the run will use; none when there is no such folder.
    std::function<std::optional<ForeignShaders>(const settings::Config& config, const std::string& runtime_folder)>
        scan_foreign_shaders;
};

// The text of the latest batch for launcher.log and for its event, and the lower-case copy of the latest
// line: reused, so that the per-line work allocates nothing once they have grown.
struct OutputBuffers {
    std::string log_text;
    std::string event_text;
    std::string lower_line;
};

// Everything the runner thread owns for one run.
struct RunContext {
    ProcessStatus status;
    EventSink emit;
    platform::File log;  // launcher.log, open for appending; closed when the thread ends
    settings::Config config;
    LaunchCommand command;
    std::string runtime_folder;
    std::shared_ptr<RunSlotLock> run_slot;
    Kind kind = Kind::play;
    RunServices services;
    LaunchContext launch;  // for the fresh command of a second process
    OutputBuffers buffers;
};

// The body of the runner thread.
void run_and_report(RunContext context);

// Writes the lines to launcher.log in one write (a failed write is dropped) and sends one `process-log` event.
void log_lines(RunContext& context, std::span<const LogLine> lines);
void log_launcher_line(RunContext& context, const std::string& text);
// Replaces the status message and sends `process-status`.
void set_status_message(RunContext& context, const std::string& text);

}  // namespace process
