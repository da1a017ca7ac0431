// Runs through start_run with the stand-in runtime and services of the test's own: the NVIDIA driver
// profile pre-step, the profile retry after elevation, the foreign-shader warning, long lines and
// processes left behind.

#include "process/runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "process/exit_diagnosis.hpp"
#include "process/output_lines.hpp"
#include "run_fixture.hpp"
#include "testing/run_folders.hpp"

namespace process {
namespace {

using common::json::Value;
using process_tests::RunFolders;

class EventLog {
public:
    EventSink sink() {
        return [this](const std::string& event, std::string_view payload) {
            auto parsed = common::json::parse(payload);
            EXPECT_TRUE(parsed) << payload;
            std::lock_guard<std::mutex> l(mutex_);
            Value v = Value::object();
            v["event"] = event;
            v["payload"] = parsed ? std::move(*parsed) : Value();
            events_.push_back(std::move(v));
            changed_.notify_all();
        };
    }
    // Waits for the final process-status (a guard against a hang, not a speed limit).
    std::vector<Value> until_final() {
        std::unique_lock<std::mutex> l(mutex_);
        bool done = changed_.wait_for(l, std::chrono::seconds(60), [&] {
            return !events_.empty() && events_.back()["event"] == "process-status" &&
                   !events_.back()["payload"]["active"].get<bool>();
        });
        EXPECT_TRUE(done) << "no final status";
        return events_;
    }
    // Waits until a log line with this text has been sent.
    void until_log(const std::string& text) {
        std::unique_lock<std::mutex> l(mutex_);
        bool seen = changed_.wait_for(l, std::chrono::seconds(60), [&] {
            for (const auto& e : events_)
                if (e["event"] == "process-log")
                    for (const auto& line : e["payload"])
                        if (line["text"] == text) return true;
            return false;
        });
        EXPECT_TRUE(seen) << text;
    }
    // Waits until a status with this message has been sent.
    void until_message(const std::string& message) {
        std::unique_lock<std::mutex> l(mutex_);
        bool seen = changed_.wait_for(l, std::chrono::seconds(60), [&] {
            for (const auto& e : events_)
                if (e["event"] == "process-status" && e["payload"]["message"] == message) return true;
            return false;
        });
        EXPECT_TRUE(seen) << message;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Value> events_;
};

// Keeps every status in order, the final one included, so comparing the whole list also shows that
// no extra status was sent.
std::vector<std::string> messages(const std::vector<Value>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e["event"] == "process-status") out.push_back(e["payload"]["message"].get<std::string>());
    return out;
}

// Picks the lines the launcher wrote itself and leaves out what the runtime printed, which carries
// another source.
std::vector<std::string> launcher_lines(const std::vector<Value>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e["event"] == "process-log")
            for (const auto& l : e["payload"])
                if (l["source"] == "launcher") out.push_back(l["text"].get<std::string>());
    return out;
}

// Puts a bar after each line, so the line boundaries show in the result: three lines give
// "first|second|third|".
std::string output_text(const std::vector<Value>& events, const std::string& source) {
    std::string out;
    for (const auto& e : events)
        if (e["event"] == "process-log")
            for (const auto& l : e["payload"])
                if (l["source"] == source) out += l["text"].get<std::string>() + "|";
    return out;
}

struct Harness : RunFolders {
    // Shared with start_run; the tests use the same slot to stop the run and to ask whether it is
    // still active.
    std::shared_ptr<RunSlotLock> slot = std::make_shared<RunSlotLock>();
    std::string script;
    std::string record;
    EventLog events;
    std::vector<std::string> elevations;  // the runtime folder of each elevated call
    bool elevation_granted = true;
    std::optional<std::string> gpu;
    std::optional<ForeignShaders> foreign;

    Harness() {
        (void)platform::remove_file(exe);
        auto copied = platform::copy_file_replace(SORVANE_STANDIN_EXE, exe);
        EXPECT_TRUE(copied) << copied.error().text();
        script = dir.at("script.txt");
        record = dir.at("record.jsonl");
    }

    void start(Kind kind, const std::string& lines) {
        dir.write("script.txt", lines);
        RunServices services;
        services.gpu_name = [this] { return gpu; };
        services.apply_nvidia_profile_elevated = [this](const std::string& keln_exe, const std::string& folder) {
            EXPECT_EQ(keln_exe, exe);
            // Written without a lock, so a test reads elevations only after until_final.
            elevations.push_back(folder);
            return elevation_granted;
        };
        services.scan_foreign_shaders = [this](const settings::Config&, const std::string&) { return foreign; };
        LaunchContext context;
        // Two fixed variables take the place of the inherited environment. KELN_LOG is not among
        // them, so a call that shows it must have got it from the environment built for the game.
        context.inherited = {{"STANDIN_SCRIPT", script}, {"PATH", "/usr/bin:/bin"}};
        context.note = [](const std::string&) {};
        auto r = start_run(slot, events.sink(), dir.at("launcher"), config, kind, {}, services, context);
        ASSERT_TRUE(r) << r.error().text();
    }

    std::vector<Value> calls() const { return testing_support::read_json_lines(record); }
};

TEST(Runner, NvidiaDriverProfilePreStepNeedsApprovalThenTheGameRuns) {
    Harness h;
    h.gpu = "NVIDIA GeForce RTX 4070";
    h.start(Kind::play, "record " + h.record + "\n1: exit 2\n2: out hello\n");
    auto events = h.events.until_final();
    EXPECT_EQ(messages(events),
              (std::vector<std::string>{"Starting Play", "Applying NVIDIA driver shader profile (UAC prompt)\u2026",
                                        "Game running", "Play finished"}));
    EXPECT_EQ(launcher_lines(events),
              (std::vector<std::string>{"Play \u2022 " + h.exe,
                                        "NVIDIA driver shader heap profile needs one-time administrator approval.",
                                        "NVIDIA driver shader heap profile applied.", "Play finished"}));
    EXPECT_EQ(h.elevations, std::vector<std::string>{h.runtime});
    auto calls = h.calls();
    // There are two calls and not three: the elevated step is answered by the harness's service,
    // so it shows up in elevations and not in the record.
    ASSERT_EQ(calls.size(), 2u);
    // The pre-step runs with the launcher's own environment, unchanged; the game with the built one.
    EXPECT_EQ(calls[0]["argv"], (Value{h.exe, "nvprofile"}));
    EXPECT_EQ(calls[0]["cwd"], h.runtime);
    EXPECT_FALSE(calls[0]["env"].contains("KELN_LOG"));
    EXPECT_EQ(calls[1]["argv"][1], "run");
    EXPECT_EQ(calls[1]["env"]["KELN_LOG"], "info");

    // A refused approval is logged and the launch goes on; other GPUs skip the pre-step.
    Harness refused;
    // The lower-case name must be recognised as well. Without that the pre-step would be skipped
    // and no refusal would be logged.
    refused.gpu = "nvidia";
    refused.elevation_granted = false;
    refused.start(Kind::play, "1: exit 2\n");
    // Index 2 is the line after the start line and the notice that approval is needed, the place
    // where "applied" stands when approval is given.
    EXPECT_EQ(launcher_lines(refused.events.until_final())[2],
              "Skipped NVIDIA driver shader heap profile (elevation canceled or failed); continuing launch.");
    Harness amd;
    amd.gpu = "AMD Radeon RX 7900";
    amd.start(Kind::play, "record " + amd.record + "\n");
    amd.events.until_final();
    EXPECT_EQ(amd.calls().size(), 1u);
}

TEST(Runner, StopDuringThePreStepStartsNoGame) {
    Harness h;
    h.gpu = "NVIDIA";
    // The pre-step ends only once the stop has been sent, however long its start took.
    const std::string stopped = h.dir.at("stopped");
    h.start(Kind::play, "record " + h.record + "\n1: wait-for " + stopped + "\n");
    // The pre-step is not recorded in the slot: the stop only sets the flag.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (h.calls().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(h.calls().empty()) << "the pre-step did not start";
    ASSERT_TRUE(stop_run(*h.slot));
    h.dir.write("stopped", "");
    auto events = h.events.until_final();
    EXPECT_EQ(messages(events), (std::vector<std::string>{"Starting Play", "Game stopped"}));
    EXPECT_FALSE(events.back()["payload"]["failed"].get<bool>());
    EXPECT_EQ(h.calls().size(), 1u);
    EXPECT_FALSE(is_run_active(*h.slot));
}

TEST(Runner, AStoppedShaderRunStartsNoCompatibilityFallback) {
    Harness h;
    // The error line is what would normally set off the fallback, and the long sleep keeps the
    // process alive, so it is the stop that ends it and not an exit of its own.
    h.start(Kind::shaders,
            "record " + h.record + "\nerr error: unrecognized subcommand 'prepare-shaders'\nsleep 30000\n");
    // The complaint has been read: the first process counts as one that does not know the subcommand.
    h.events.until_log("error: unrecognized subcommand 'prepare-shaders'");
    ASSERT_TRUE(stop_run(*h.slot));
    auto events = h.events.until_final();
    EXPECT_EQ(messages(events),
              (std::vector<std::string>{"Starting Prepare Shaders", "Preparing shaders", "Operation canceled"}));
    // A second call would be the fallback, started although the user had canceled.
    EXPECT_EQ(h.calls().size(), 1u);
}

TEST(Runner, ProfileRetryAfterApproval) {
    // Exit code 2 of nvprofile asks for approval. Once granted, the command runs a second time,
    // and exit code 3 there means nothing had to change, which is a success. A refusal ends the
    // run as failed without a second try, and exit code 0 needs no prompt at all.
    struct Case {
        bool granted;
        std::string script;
        std::vector<std::string> messages;
        bool failed;
    };
    // clang-format off
    const Case cases[] = {
        {true, "1: exit 2\n2: exit 3\n",
         {"Starting NVIDIA Shader Profile", "Applying NVIDIA shader profile",
          "Applying NVIDIA shader profile (UAC prompt)\u2026", "Applying NVIDIA shader profile",
          "NVIDIA shader profile needs no changes"},
         false},
        {false, "1: exit 2\n",
         {"Starting NVIDIA Shader Profile", "Applying NVIDIA shader profile",
          "Applying NVIDIA shader profile (UAC prompt)\u2026", "NVIDIA shader profile requires administrator rights"},
         true},
        {true, "exit 0\n", {"Starting NVIDIA Shader Profile", "Applying NVIDIA shader profile", "NVIDIA Shader Profile finished"}, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        Harness h;
        h.elevation_granted = c.granted;
        h.start(Kind::profile, "record " + h.record + "\n" + c.script);
        auto events = h.events.until_final();
        EXPECT_EQ(messages(events), c.messages);
        EXPECT_EQ(events.back()["payload"]["failed"].get<bool>(), c.failed);
        // The first try and the retry must use the same command line.
        for (const auto& call : h.calls()) EXPECT_EQ(call["argv"], (Value{h.exe, "nvprofile"}));
    }
}

TEST(Runner, ForeignShaderWarningFollowsTheStartLine) {
    Harness h;
    // The count goes into the warning text, and the flag adds the part in parentheses that names
    // the detected pack.
    h.foreign = ForeignShaders{3, true};
    h.start(Kind::shaders, "exit 0\n");
    auto lines = launcher_lines(h.events.until_final());
    // The three lines are the start line, the warning and the finish line, so index 1 proves that
    // the warning comes directly after the start.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "Warning: found 3 foreign file(s) in shader-replace (Victory / ReVictory shader pack detected) \u2014 "
              "foreign shader packs can cause missing pipelines or a black 3D world. Open PC Setup -> Remove foreign "
              "shaders to clean it.");
    Harness clean;
    // A scan that finds zero files gives no warning even though a result is present, which leaves
    // just the start and finish lines.
    clean.foreign = ForeignShaders{0, false};
    clean.start(Kind::play, "exit 0\n");
    EXPECT_EQ(launcher_lines(clean.events.until_final()).size(), 2u);
}

TEST(Runner, ALineWithoutLineFeedIsCutAtTheBoundWithoutSplittingACharacter) {
    Harness h;
    // 40000 two-byte characters (80000 bytes) and no line feed at all.
    std::string unit = "\\xc3\\xa9";
    std::string script = "outraw ";
    for (int i = 0; i < 40000; ++i) script += unit;
    h.start(Kind::play, script + "\n");
    auto events = h.events.until_final();
    std::vector<std::string> pieces;
    for (const auto& e : events)
        if (e["event"] == "process-log")
            for (const auto& l : e["payload"])
                if (l["source"] == "stdout") pieces.push_back(l["text"].get<std::string>());
    ASSERT_EQ(pieces.size(), 2u);
    // The first piece is filled right up to the bound. That works for this input only while
    // max_line_bytes is even, as an odd bound would fall inside a two-byte character, and while it
    // lies from 40000 to 79999, or there would not be exactly two pieces.
    EXPECT_EQ(pieces[0].size(), max_line_bytes);
    // The sizes add up to the 80000 bytes sent, so the cut loses nothing and repeats nothing.
    EXPECT_EQ(pieces[0].size() + pieces[1].size(), 80000u);
    EXPECT_EQ(pieces[0].find("\xef\xbf\xbd"), std::string::npos);  // no U+FFFD from a split character
    EXPECT_EQ(pieces[1].find("\xef\xbf\xbd"), std::string::npos);
}

TEST(Runner, AProcessLeftHoldingThePipesDoesNotHoldTheReport) {
    Harness h;
    // The grandchild outlives the runtime and keeps its output pipes open, so a reader that waited
    // for the end of the pipe would hold back the final status.
    h.start(Kind::play, "grandchild 60000\nout before exit\nexit 0\n");
    auto events = h.events.until_final();
    EXPECT_EQ(messages(events).back(), "Play finished");
    // What was printed before the exit must still arrive, even though the pipe has not reached its
    // end.
    EXPECT_EQ(output_text(events, "stdout"), "before exit|");
    EXPECT_FALSE(is_run_active(*h.slot));
}

TEST(Runner, AStopEndsTheReadingOfWhatALeftoverProcessPrints) {
    // The runtime ends at once and leaves a process that prints every 10 ms for two minutes on its pipes:
    // without a stop the runner would read on for as long as it reads after an exit. The stop may come
    // before or after the runtime's end; either way the reading ends and the run is over well before that.
    Harness h;
    h.start(Kind::play, "grandchild-chatter 120000\nexit 0\n");
    h.events.until_log("chatter 3");
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(stop_run(*h.slot));
    auto events = h.events.until_final();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(15));
    EXPECT_EQ(messages(events).back(), "Game stopped");
    EXPECT_FALSE(events.back()["payload"]["failed"].get<bool>());
    EXPECT_FALSE(is_run_active(*h.slot));
}

TEST(Runner, OutputFasterThanThePageTakesItArrivesWholeAndInOrder) {
    // Far more than the line channel holds at once: the readers wait for the runner and nothing is lost.
    Harness h;
    const int count = 200000;
    h.start(Kind::play, "flood " + std::to_string(count) + " " + h.dir.at("blocked.txt") + "\n");
    auto events = h.events.until_final();
    std::size_t largest = 0;
    int next = 1;
    for (const auto& e : events) {
        if (e["event"] != "process-log") continue;
        largest = std::max(largest, e["payload"].size());
        for (const auto& l : e["payload"])
            if (l["source"] == "stdout" && l["text"] == "line " + std::to_string(next)) ++next;
    }
    EXPECT_EQ(next, count + 1);
    // 256 is the largest batch in one event. Equality checks both sides: no event exceeds it, and
    // the flood filled at least one completely.
    EXPECT_EQ(largest, 256u);
    auto log = platform::read_file(h.dir.at("launcher/logs/launcher.log"));
    ASSERT_TRUE(log);
    // The log file keeps the order too: the last output is written before the launcher's closing
    // line, with nothing in between.
    EXPECT_NE(log->find("[stdout] line 199999\n[stdout] line 200000\n[launcher] Play finished\n"), std::string::npos);
}

TEST(Runner, LinesOfMixedLengthsArriveExactlyAsPrinted) {
    // The line buffers are used again from line to line: a short line after a long one, an empty one after
    // both, and lines longer than a reused buffer keeps must each arrive as printed.
    Harness h;
    std::string script, expected, expected_log;
    for (int i = 0; i < 400; ++i) {
        const std::size_t length = (i % 5 == 4) ? 0 : static_cast<std::size_t>(i * 37 % 3000);
        const std::string text(length, static_cast<char>('a' + i % 26));
        script += "out " + text + "\n";
        expected += text + "|";
        expected_log += "[stdout] " + text + "\n";
    }
    h.start(Kind::play, script);
    auto events = h.events.until_final();
    EXPECT_TRUE(output_text(events, "stdout") == expected);
    auto log = platform::read_file(h.dir.at("launcher/logs/launcher.log"));
    ASSERT_TRUE(log);
    EXPECT_NE(log->find(expected_log), std::string::npos);
}

TEST(Runner, LauncherLogMayBeReadRenamedAndDeletedWhileTheRunAppends) {
    Harness h;
    const std::string log = h.dir.at("launcher/logs/launcher.log");
    const std::string kept = h.dir.at("launcher/logs/launcher-kept.log");
    const std::string go1 = h.dir.at("go1"), go2 = h.dir.at("go2");
    h.start(Kind::play, "out first\nwait-for " + go1 + "\nout second\nwait-for " + go2 + "\nout third\n");

    // The run holds the log open for appending; another program reads it meanwhile...
    h.events.until_log("first");
    auto text = platform::read_file(log);
    ASSERT_TRUE(text) << text.error().text();
    // The file is read as soon as the event has been seen, so the line must already have reached
    // the file by then and not sit in a buffer.
    EXPECT_NE(text->find("[stdout] first\n"), std::string::npos) << *text;
    // ...renames it: the run's next lines follow the file to its new name...
    auto renamed = platform::rename_replace(log, kept);
    // On Windows an open file can be renamed or deleted only if its holder shares it for deletion,
    // so this step and the removal below depend on how the run opens its log.
    ASSERT_TRUE(renamed) << renamed.error().text();
    h.dir.write("go1", "");
    h.events.until_log("second");
    // A failed read becomes an empty text, which fails this check instead of reading a missing
    // value. The next check makes sure the run has not created a new file under the old name.
    EXPECT_NE(platform::read_file(kept).value_or("").find("[stdout] second\n"), std::string::npos);
    EXPECT_FALSE(platform::exists(log));
    // ...and deletes it: the run goes on to its end all the same.
    auto removed = platform::remove_file(kept);
    ASSERT_TRUE(removed) << removed.error().text();
    h.dir.write("go2", "");
    auto events = h.events.until_final();
    EXPECT_EQ(messages(events).back(), "Play finished");
    EXPECT_FALSE(events.back()["payload"]["failed"].get<bool>());
    // "third" was printed after the log had been deleted and still reaches the event sink.
    EXPECT_EQ(output_text(events, "stdout"), "first|second|third|");
}

// The start request of the stand-in, recording its call into `record`.
platform::ProcessStart standin_start(const testing_support::TempDir& dir, const std::string& script,
                                     std::vector<std::string> args) {
    dir.write("direct-script.txt", script);
    platform::ProcessStart request;
    request.argv = {SORVANE_STANDIN_EXE};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    // The script path is added to a copy of the current environment, so the child keeps the
    // variables it would otherwise have had.
    request.env = platform::list_env();
    request.env->emplace_back("STANDIN_SCRIPT", dir.at("direct-script.txt"));
    return request;
}

TEST(Runner, ArgumentsReachTheRuntimeExactly) {
    // Blanks, quotes and backslashes in every position the system's quoting rules treat apart.
    const std::vector<std::string> args = {
        "plain",
        "two words",
        "",
        "\"quoted\"",
        "ends with a backslash\\",
        "ends with two\\\\",
        "C:\\Games\\KELN\\",
        "back\\\"slash quote",
        "three\\\\\\\"",
        "\\\\server\\share\\dir with blank\\",
        "tab\there",
        "line\nfeed",
        "\"",
        "\\",
        "a\"b\"\"c",
        "%PATH% ^& | < > !x!",
        "caf\u00e9 \u65e5\u672c \U0001F600",
    };
    testing_support::TempDir dir;
    const std::string record = dir.at("direct.jsonl");
    // Windows passes arguments as one command line, which the child splits again. An argument with
    // blanks is quoted, so a backslash at its end must be doubled or it would escape the closing
    // quote; "ends with a backslash\" tests this.
    auto child = platform::spawn_process(standin_start(dir, "record " + record + "\n", args));
    ASSERT_TRUE(child) << child.error().text();
    auto exit = child->wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    auto calls = testing_support::read_json_lines(record);
    ASSERT_EQ(calls.size(), 1u);
    // The program itself is the first entry, hence the one extra here and the i + 1 below. An
    // empty argument that got dropped would already show in this count, and stopping here keeps
    // the loop within the array.
    ASSERT_EQ(calls[0]["argv"].size(), args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(calls[0]["argv"][i + 1], args[i]) << "argument " << i + 1;
}

TEST(Runner, AKilledRuntimeEndsWithTheStatusTheDiagnosisReads) {
    testing_support::TempDir dir;
    // The script makes the child ignore a polite request to end, so terminate has to force it;
    // otherwise the wait would last as long as the sleep.
    auto child = platform::spawn_process(standin_start(dir, "ignore-term\nsleep 60000\n", {}));
    ASSERT_TRUE(child) << child.error().text();
    ASSERT_TRUE(child->terminate());
    auto exit = child->wait();
    ASSERT_TRUE(exit);
    // Ended from outside: the status 1 of a process ended so, on both systems.
    EXPECT_EQ(exit->code, 1);
    // Only the exit code is set, so the explanation has nothing else to go on and falls back to
    // the number, in decimal and as eight hexadecimal digits.
    RunOutcome outcome;
    outcome.exit_code = exit->code;
    EXPECT_EQ(explain_exit(Kind::play, outcome, "", ""), "Play ended with exit code 1 (0x00000001)");
    // A second termination of the ended child succeeds and changes nothing.
    EXPECT_TRUE(child->terminate());
    // Waiting again on a child that was already waited for gives the same status as before.
    EXPECT_EQ(child->wait()->code, 1);
}

#ifdef _WIN32
// Only the Windows build starts a child in a job of its own: there a stop ends the runtime's descendants
// with it. (On Linux a stop ends the runtime alone.)
TEST(Runner, AStopEndsTheProcessesTheRuntimeStarted) {
    Harness h;
    const std::string lock = h.dir.at("grandchild.lock");
    // "ready" is printed only after the .held file appears, so the grandchild has the lock before
    // the test tries it.
    h.start(Kind::play, "grandchild-lock " + lock + "\nwait-for " + lock + ".held\nout ready\nsleep 60000\n");
    h.events.until_log("ready");
    bool held_elsewhere = false;
    // Shows that the lock really is taken before the stop; otherwise getting it afterwards would
    // prove nothing. held_elsewhere tells a lock held by another process from an attempt that
    // failed for some other reason.
    EXPECT_FALSE(platform::ExclusiveFileLock::try_acquire(lock, held_elsewhere));
    EXPECT_TRUE(held_elsewhere);
    ASSERT_TRUE(stop_run(*h.slot));
    EXPECT_EQ(messages(h.events.until_final()).back(), "Game stopped");
    // The grandchild's lock is free once the grandchild has ended (the limit is a guard against a hang).
    auto taken = platform::ExclusiveFileLock::acquire_within(lock, std::chrono::seconds(30), held_elsewhere);
    EXPECT_TRUE(taken) << (held_elsewhere ? "still held by the runtime's child" : taken.error().text());
}
#endif

}  // namespace
}  // namespace process
