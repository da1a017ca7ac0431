#include "process/runner.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/text.hpp"
#include "process/output_analysis.hpp"
#include "process/output_lines.hpp"

namespace process {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto batch_wait = 60ms;
constexpr std::size_t batch_lines = 256;
// After the process ended, its output is read until the pipes close, or until none came for drain_time
// (a process it left behind may hold them open), and never for longer than drain_limit.
constexpr auto drain_time = 1s;
constexpr auto drain_limit = 30s;
// After a stop, the ended process's output is read only for as long as it takes to pass on what it wrote
// before its end: what a process left behind goes on writing is not waited for.
constexpr auto stop_drain = 200ms;
constexpr std::size_t read_size = 8192;

// Starting a thread is not allowed to fail: the run could never report its end.
template <class F>
void start_detached(F&& body) {
    try {
        std::thread(std::forward<F>(body)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "The launcher could not start a thread: %s\n", e.what());
        std::abort();
    }
}

// The lines of one process: two senders (the readers), one receiver (the runner). Disconnected for the
// receiver once both senders are gone and it is empty. It holds at most `max_queued_bytes` of line buffers:
// a reader that finds it full waits until the runner has taken half of it, so a runtime that writes faster
// than the page can take keeps the launcher's memory flat.
//
// Lines travel in the readers' vectors: a send queues the whole vector and hands the reader back an emptied
// one, and the runner swaps each line it takes with a line of its batch. So the same strings carry line
// after line, and a steady flow of output allocates nothing.
class LineChannel {
public:
    explicit LineChannel(int senders) : senders_(senders) {}

    // Queues the first `count` lines in order and gives `lines` back as lines to fill again (their texts are
    // spare buffers); false once the receiver has gone.
    bool send(std::vector<LogLine>& lines, std::size_t count) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) bytes += queued_size(lines[i]);
        std::unique_lock<std::mutex> l(mutex_);
        if (!receiver_gone_ && queued_bytes_ >= max_queued_bytes) {
            ++waiting_senders_;
            space_.wait(l, [&] { return receiver_gone_ || queued_bytes_ < max_queued_bytes; });
            --waiting_senders_;
        }
        if (receiver_gone_) return false;
        queued_bytes_ += bytes;
        queue_.push_back(Chunk{std::move(lines), count, 0});
        lines = std::vector<LogLine>();
        if (!spare_.empty()) {
            lines = std::move(spare_.back());
            spare_.pop_back();
        }
        ready_.notify_one();
        return true;
    }
    void sender_done() {
        std::lock_guard<std::mutex> l(mutex_);
        --senders_;
        ready_.notify_one();
    }
    void receiver_done() {
        std::lock_guard<std::mutex> l(mutex_);
        receiver_gone_ = true;
        queue_.clear();
        spare_.clear();
        space_.notify_all();
    }

    // Waits up to `wait` for a line, then takes up to `most` lines that are queued into the first `taken`
    // lines of `batch` (which keeps its other lines as buffers). Sets `disconnected` when the wait or the
    // take found the channel disconnected.
    void take_batch(std::vector<LogLine>& batch, std::size_t& taken, std::size_t most, Clock::duration wait,
                    bool& disconnected) {
        taken = 0;
        std::unique_lock<std::mutex> l(mutex_);
        ready_.wait_for(l, wait, [&] { return !queue_.empty() || senders_ == 0; });
        while (!queue_.empty() && taken < most) {
            Chunk& chunk = queue_.front();
            LogLine& line = chunk.lines[chunk.next++];
            queued_bytes_ -= queued_size(line);
            if (taken < batch.size()) {
                // A short text is copied into the batch's buffer (one copy, where swapping two strings that
                // hold their text inline costs three); a longer one trades buffers.
                LogLine& into = batch[taken];
                if (line.text.size() <= into.text.capacity() && into.text.capacity() <= short_text)
                    into.text.assign(line.text);
                else into.text.swap(line.text);
                if (!same_source(into.source, line.source)) into.source.assign(line.source);
            } else {
                batch.push_back(std::move(line));
            }
            ++taken;
            if (chunk.next == chunk.count) {
                if (spare_.size() < max_spare) spare_.push_back(std::move(chunk.lines));
                queue_.pop_front();
            }
        }
        if (queue_.empty() && senders_ == 0) disconnected = true;
        // A waiting reader is woken once half the room is free, not for every batch.
        if (waiting_senders_ > 0 && queued_bytes_ <= max_queued_bytes / 2) space_.notify_all();
    }

private:
    struct Chunk {
        std::vector<LogLine> lines;
        std::size_t count = 0;  // the lines sent; the rest are buffers
        std::size_t next = 0;  // the first line not yet taken
    };
    static std::size_t queued_size(const LogLine& line) { return line.text.capacity() + line_overhead; }

    static constexpr std::size_t max_queued_bytes = 4 * 1024 * 1024;
    static constexpr std::size_t line_overhead = sizeof(LogLine);
    static constexpr std::size_t max_spare = 4;
    static constexpr std::size_t short_text = 64;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<Chunk> queue_;
    std::vector<std::vector<LogLine>> spare_;
    std::size_t queued_bytes_ = 0;
    int senders_;
    int waiting_senders_ = 0;
    bool receiver_gone_ = false;
};

// A line buffer that once held a longer line than this is not used again, so the buffers in circulation stay
// small whatever lines went before.
constexpr std::size_t reused_capacity = 1024;

bool is_ascii(std::string_view bytes) {
    unsigned char seen = 0;  // no early end: the loop is short and the compiler can widen it
    for (char c : bytes) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

// The body of a reader thread. The lines of one read are passed on together.
void read_output_lines(platform::PipeEnd pipe, std::string source, std::shared_ptr<LineChannel> channel) {
    LineSplitter splitter;
    std::vector<LogLine> ready;
    std::size_t count = 0;
    auto next_line = [&]() -> LogLine& {
        if (count == ready.size()) ready.emplace_back();
        LogLine& line = ready[count++];
        if (!same_source(line.source, source)) line.source = source;
        if (line.text.capacity() > reused_capacity) std::string().swap(line.text);
        return line;
    };
    auto pass_line = [&](std::string_view bytes) {
        LogLine& line = next_line();
        if (is_ascii(bytes) || common::is_valid_utf8(bytes)) line.text.assign(bytes);
        else line.text = common::utf8_lossy(bytes);
    };
    auto send = [&] {
        const bool sent = count == 0 || channel->send(ready, count);
        count = 0;
        return sent;
    };
    std::vector<char> buffer(read_size);
    for (;;) {
        auto n = pipe.read(buffer);
        if (!n) {
            next_line().text = "Reading process output: " + n.error().text();
            (void)send();
            break;
        }
        if (*n == 0) {
            splitter.finish(pass_line);
            (void)send();
            break;
        }
        splitter.feed(std::string_view(buffer.data(), *n), pass_line);
        if (!send()) break;
    }
    pipe.close();
    channel->sender_done();
}

void send_status(RunContext& context) {
    if (context.emit)
        context.emit("process-status", common::json::write_compact(process_status_to_json(context.status)));
}

common::Result<RunOutcome> spawn_and_monitor(RunContext& context, const LaunchCommand& command) {
    platform::PipeEnd out, err;
    {
        auto slot = hold_run_slot(*context.run_slot);
        if (slot->stop_requested) return common::fail("Operation canceled");
        auto child = platform::spawn_process(to_process_start(command));
        if (!child) return common::fail_with_context(std::move(child.error()), "Starting sorvane.exe");
        out = child->take_stdout();
        err = child->take_stderr();
        // Started and recorded under one hold: a stop either came before or finds the process here.
        slot->child = std::move(*child);
    }

    switch (context.kind) {
        case Kind::play: set_status_message(context, "Game running"); break;
        case Kind::profile: set_status_message(context, "Applying NVIDIA shader profile"); break;
        case Kind::shaders:
            if (!context.status.message.starts_with("Translating")) set_status_message(context, "Preparing shaders");
            break;
    }

    auto channel = std::make_shared<LineChannel>(2);
    start_detached(
        [pipe = std::move(out), channel]() mutable { read_output_lines(std::move(pipe), "stdout", channel); });
    start_detached(
        [pipe = std::move(err), channel]() mutable { read_output_lines(std::move(pipe), "stderr", channel); });
    // Whatever ends the watch, the readers' next send fails and they close their pipes.
    struct ReceiverGone {
        LineChannel& channel;
        ~ReceiverGone() { channel.receiver_done(); }
    } receiver_gone{*channel};

    RunOutcome outcome;
    bool exited = false;
    bool disconnected = false;
    std::optional<Clock::time_point> exit_time;
    std::optional<Clock::time_point> stop_time;  // when the loop first saw the stop request
    Clock::duration exit_poll = 1ms;
    Clock::time_point last_output;
    std::vector<LogLine> batch;  // the first `taken` lines are this pass's batch
    std::size_t taken = 0;
    for (;;) {
        channel->take_batch(batch, taken, batch_lines, batch_wait, disconnected);
        const std::span<const LogLine> lines(batch.data(), taken);
        std::optional<std::string> pending_message;
        for (const auto& line : lines)
            analyse_line(line.text, context.kind, outcome, context.status, pending_message, context.buffers.lower_line);
        if (!lines.empty()) log_lines(context, lines);
        if (pending_message) {
            context.status.message = std::move(*pending_message);
            send_status(context);
        }
        {
            auto slot = hold_run_slot(*context.run_slot);
            if (!exited) {
                if (!slot->child) return common::fail("The runtime process is no longer recorded");
                auto ended = slot->child->try_wait();
                // The process is left as it is; the final report closes its handles.
                if (!ended) return std::unexpected(std::move(ended.error()));
                if (ended->has_value()) {
                    exited = true;
                    outcome.exit_code = (*ended)->code;
                    exit_time = Clock::now();
                }
            }
            if (slot->stop_requested && !stop_time) stop_time = Clock::now();
        }
        if (exit_time) {
            const auto now = Clock::now();
            if (!lines.empty()) last_output = now;
            if (now - std::max(*exit_time, last_output) > drain_time || now - *exit_time > drain_limit) break;
            if (stop_time && now - std::max(*exit_time, *stop_time) > stop_drain) break;
        }
        // Both pipes closed while the process still runs: its end usually follows at once, so it is asked
        // again soon, then every 60 ms.
        if (!exited && disconnected) {
            std::this_thread::sleep_for(exit_poll);
            exit_poll = std::min(2 * exit_poll, Clock::duration(batch_wait));
        }
        if (exited && disconnected) break;
    }
    hold_run_slot(*context.run_slot)->child.reset();
    return outcome;
}

void warn_foreign_shaders(RunContext& context) {
    if (!context.services.scan_foreign_shaders) return;
    auto scan = context.services.scan_foreign_shaders(context.config, context.runtime_folder);
    if (!scan || scan->count == 0) return;
    log_launcher_line(
        context,
        fmt::format("Warning: found {} foreign file(s) in shader-replace{} \u2014 foreign shader packs can "
                    "cause missing pipelines or a black 3D world. Open PC Setup -> Remove foreign shaders to "
                    "clean it.",
                    scan->count, scan->pack_version_found ? " (Victory / ReVictory shader pack detected)" : ""));
}

bool apply_profile_elevated(RunContext& context) {
    const auto& elevate = context.services.apply_nvidia_profile_elevated;
    return elevate && elevate(context.config.paths.keln_exe, context.runtime_folder);
}

// Play on an NVIDIA GPU: `sorvane.exe nvprofile` first, not recorded in the slot and not stoppable; its
// output goes nowhere (the launcher's own streams may carry something else, such as launcher-host's lines).
void nvidia_driver_profile(RunContext& context) {
    auto gpu = context.services.gpu_name ? context.services.gpu_name() : std::nullopt;
    const auto& exe = context.config.paths.keln_exe;
    if (!gpu || common::ascii_lower(*gpu).find("nvidia") == std::string::npos || !platform::is_file(exe)) return;
    platform::ProcessStart request;
    request.argv = {exe, "nvprofile"};
    request.cwd = context.runtime_folder;
    request.env = context.launch.inherited;  // the launcher's own environment, unchanged
    request.out = platform::StreamMode::null;
    request.err = platform::StreamMode::null;
    auto child = platform::spawn_process(request);
    if (!child) return;
    auto exit = child->wait();
    if (!exit || exit->code != 2) return;
    set_status_message(context, "Applying NVIDIA driver shader profile (UAC prompt)\u2026");
    log_launcher_line(context, "NVIDIA driver shader heap profile needs one-time administrator approval.");
    if (apply_profile_elevated(context)) log_launcher_line(context, "NVIDIA driver shader heap profile applied.");
    else
        log_launcher_line(
            context, "Skipped NVIDIA driver shader heap profile (elevation canceled or failed); continuing launch.");
}

bool stop_was_requested(RunContext& context) { return hold_run_slot(*context.run_slot)->stop_requested; }

common::Result<LaunchCommand> fresh_command(RunContext& context, std::initializer_list<std::string> args) {
    auto command = build_launch_command(context.config, context.runtime_folder, context.kind, context.launch);
    if (!command) return command;
    command->args.insert(command->args.end(), args);
    return command;
}

common::Result<RunOutcome> run_by_kind(RunContext& context) {
    const auto& game_dir = context.config.paths.game_dir;
    switch (context.kind) {
        case Kind::play:
            warn_foreign_shaders(context);
            nvidia_driver_profile(context);
            return spawn_and_monitor(context, context.command);

        case Kind::shaders: {
            warn_foreign_shaders(context);
            LaunchCommand command = context.command;
            command.args.insert(command.args.end(), {"prepare-shaders", game_dir, "--pipelines"});
            auto first = spawn_and_monitor(context, command);
            if (!first || first->exit_code == 0 || !first->unrecognized_subcommand) return first;
            if (stop_was_requested(context)) return first;
            context.status.done.reset();
            context.status.total.reset();
            set_status_message(context, "Translating shaders in compatibility mode");
            log_launcher_line(
                context,
                "This KELN build uses translate --pipelines. Compatibility mode reports shader and pipeline "
                "results, and may leave the gameplay cache unchanged.");
            auto fallback = fresh_command(context, {"translate", game_dir, "--pipelines"});
            if (!fallback) return std::unexpected(std::move(fallback.error()));
            auto second = spawn_and_monitor(context, *fallback);
            if (second) second->compatibility_mode = true;
            return second;
        }

        case Kind::profile: {
            LaunchCommand command = context.command;
            command.args.push_back("nvprofile");
            auto first = spawn_and_monitor(context, command);
            if (!first || first->exit_code != 2) return first;
            if (stop_was_requested(context)) return first;
            set_status_message(context, "Applying NVIDIA shader profile (UAC prompt)\u2026");
            if (!apply_profile_elevated(context)) return first;
            auto retry = fresh_command(context, {"nvprofile"});
            if (!retry) return std::unexpected(std::move(retry.error()));
            return spawn_and_monitor(context, *retry);
        }
    }
    return common::fail("Unknown run kind");
}

struct FinalStatus {
    std::string message;
    bool failed = false;
};

FinalStatus final_status(RunContext& context, const RunSlot& slot, const common::Result<RunOutcome>& result) {
    const Kind kind = context.kind;
    if (slot.stop_requested) return {kind == Kind::play ? "Game stopped" : "Operation canceled", false};
    if (!result) return {result.error().text(), true};
    const RunOutcome& outcome = *result;
    if (outcome.exit_code == 0 && outcome.compatibility_mode)
        return {"Shader translation finished in compatibility mode", false};
    if (outcome.exit_code == 0) return {fmt::format("{} finished", kind_label(kind)), false};
    if (kind == Kind::profile && outcome.exit_code == 3) return {"NVIDIA shader profile needs no changes", false};
    if (kind == Kind::profile && outcome.exit_code == 2)
        return {"NVIDIA shader profile requires administrator rights", true};
    return {explain_exit(kind, outcome, context.config.paths.data_dir, context.runtime_folder), true};
}

}  // namespace

void log_lines(RunContext& context, std::span<const LogLine> lines) {
    // One write per batch; a failed write loses what of the batch had not been written, and the next batch
    // is tried again.
    if (context.log.is_open()) {
        context.buffers.log_text.clear();
        append_log_file_text(context.buffers.log_text, lines);
        (void)context.log.write_all(context.buffers.log_text);
    }
    if (context.emit) {
        context.buffers.event_text.clear();
        append_log_lines_json(context.buffers.event_text, lines);
        context.emit("process-log", context.buffers.event_text);
    }
}

void log_launcher_line(RunContext& context, const std::string& text) {
    const LogLine line{"launcher", text};
    log_lines(context, {&line, 1});
}

void set_status_message(RunContext& context, const std::string& text) {
    context.status.message = text;
    send_status(context);
}

void run_and_report(RunContext context) {
    log_launcher_line(context, fmt::format("{} \u2022 {}", kind_label(context.kind), context.config.paths.keln_exe));
    auto result = run_by_kind(context);

    auto slot = hold_run_slot(*context.run_slot);
    context.status.active = false;
    auto final = final_status(context, *slot, result);
    log_launcher_line(context, final.message);
    context.status.message = final.message;
    context.status.failed = final.failed;
    send_status(context);
    slot->child.reset();
    slot->stop_requested = false;
    slot->active_kind.reset();
}

}  // namespace process
