#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/temp_dir.hpp"

namespace {

using platform::ChildProcess;
using platform::ProcessStart;
using platform::StreamMode;

// Returns at the end of the stream and also on a read error, with whatever came until then, so a
// failed read shows up as missing text in the caller's comparison. It blocks until every holder of
// the writing end has closed it, not just until the child exits.
std::string read_all(platform::PipeEnd& pipe) {
    std::string out;
    char buf[4096];
    for (;;) {
        auto n = pipe.read(buf);
        if (!n || *n == 0) return out;
        out.append(buf, *n);
    }
}

ChildProcess spawn(ProcessStart request) {
    auto child = platform::spawn_process(request);
    if (!child) throw std::runtime_error("Starting " + request.argv.at(0) + ": " + child.error().text());
    return std::move(*child);
}

ProcessStart shell(const std::string& script) {
    ProcessStart request;
    request.argv = {"/bin/sh", "-c", script};
    return request;
}

// A run that only its time limit ends, of a child that prints `started` at once and then waits. The limit
// counts from the start, and how long a start takes is not the point (a loaded machine or a cold Wine
// prefix can take seconds), so the limit grows until the child has printed before it: every run must be
// ended by its limit, and the one that outlasted the start must have kept what the child printed.
platform::CapturedRun ended_by_its_limit(platform::RunRequest req, const std::string& started) {
    platform::CapturedRun last;
    for (int limit : {250, 1000, 4000, 16000, 60000}) {
        req.timeout_ms = limit;
        auto r = platform::run_captured(req);
        if (!r) throw std::runtime_error("Starting " + req.argv.at(0) + ": " + r.error().text());
        last = *r;
        EXPECT_TRUE(last.timed_out) << "limit " << limit << " ms";
        // One write: either all of it is there or the child had not come that far.
        if (!last.out.empty()) break;
    }
    EXPECT_EQ(last.out, started) << "not even a 60 s limit left the child the time to print";
    return last;
}

#ifndef _WIN32
// These drive /bin/sh and read /proc: Linux programs and Linux behaviour.

// Whether this process ignores SIGPIPE, from the kernel's own account (bit 12 of SigIgn).
bool ignores_pipe_signal() {
    auto status = platform::read_file("/proc/self/status");
    if (!status) return false;
    auto at = status->find("SigIgn:");
    if (at == std::string::npos) return false;
    // Skips the 7 characters of "SigIgn:"; stoull passes over the white space that follows, reads
    // the hexadecimal mask and stops at the line end.
    std::uint64_t mask = std::stoull(status->substr(at + 7, 32), nullptr, 16);
    // Signal n has bit n - 1, and SIGPIPE is 13: a mask of 1000 in hexadecimal has exactly bit 12
    // set and gives true.
    return (mask >> 12) & 1u;
}

TEST(SpawnProcess, GivesTheChildExactlyItsArgumentsFolderAndEnvironment) {
    testing_support::TempDir dir;
    // printf repeats its format for each argument, so every value ends in "|" and a split or
    // expanded argument would show as a different text. Sorting makes the order of the environment
    // predictable.
    ProcessStart request = shell("printf '%s|' \"$0\" \"$1\" \"$(pwd)\"; env | sort");
    request.argv.push_back("one two");
    request.argv.push_back("'quoted' $HOME");
    request.cwd = dir.path();
    // This list is the whole environment, not an addition to the parent's. A variable with an
    // empty value must still arrive as set.
    request.env = std::vector<std::pair<std::string, std::string>>{{"B_VALUE", "x=y"}, {"A_EMPTY", ""}};
    ChildProcess child = spawn(request);
    auto out = child.take_stdout();
    std::string text = read_all(out);
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    // dash adds PWD (and no more) to the environment it was given.
    EXPECT_EQ(text, "one two|'quoted' $HOME|" + dir.path() + "|A_EMPTY=\nB_VALUE=x=y\nPWD=" + dir.path() + "\n");
}

TEST(SpawnProcess, StandardInputIsTheNullDeviceAndOnlyTheThreeStreamsAreInherited) {
    // A pipe of another child stays open in this process meanwhile: the second child must not get it.
    ChildProcess other = spawn(shell("sleep 5"));
    ChildProcess child = spawn(shell("ls /proc/self/fd; readlink /proc/self/fd/0"));
    auto out = child.take_stdout();
    std::string text = read_all(out);
    ASSERT_TRUE(child.wait());
    // ls sees 0, 1, 2 and the folder it is reading (3).
    EXPECT_EQ(text, "0\n1\n2\n3\n/dev/null\n");
    // Ends the sleeper and then reaps it, rather than leaving it to run out its five seconds.
    ASSERT_TRUE(other.terminate());
    ASSERT_TRUE(other.wait());
}

#endif

// The refusals come before anything is started, so the test also holds on Windows, where /bin/sh
// does not exist.
TEST(SpawnProcess, RefusesNulCharactersAndBadNamesBeforeStarting) {
    struct Case {
        ProcessStart request;
        std::string message;
    };
    ProcessStart nul_arg = shell("true");
    // The explicit length keeps the NUL and what follows it; built from the bare literal, the
    // string would end after "a". Positions count from the program as 0, so behind "/bin/sh", "-c"
    // and the script this is argument 3.
    nul_arg.argv.push_back(std::string("a\0b", 3));
    ProcessStart nul_value = shell("true");
    nul_value.env = std::vector<std::pair<std::string, std::string>>{{"KELN_GAME_DIR", std::string("C:\0D", 4)}};
    ProcessStart eq_name = shell("true");
    eq_name.env = std::vector<std::pair<std::string, std::string>>{{"A=B", "1"}};
    ProcessStart nul_cwd = shell("true");
    nul_cwd.cwd = std::string("/tmp\0x", 6);
    const Case cases[] = {
        {ProcessStart{}, "No program to start"},
        {nul_arg, "Argument 3 of the command contains a NUL character"},
        {nul_value, "The value of the environment variable KELN_GAME_DIR contains a NUL character"},
        {eq_name, "The environment variable name \"A=B\" is not valid"},
        {nul_cwd, "The working folder contains a NUL character"},
    };
    for (const auto& c : cases) {
        auto r = platform::spawn_process(c.request);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().text(), c.message);
    }
}

#ifndef _WIN32
// A failure to execute the program is reported by spawn_process itself with the system's error
// number, not as a child that started and exited with some code.
TEST(SpawnProcess, AProgramThatCannotStartIsAnErrorHere) {
    testing_support::TempDir dir;
    ProcessStart request;
    request.argv = {dir.at("missing.exe")};
    auto r = platform::spawn_process(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "No such file or directory (os error 2)");

    // The file exists but carries no execute permission, hence error 13 instead of 2.
    request.argv = {dir.write("not-executable", "#!/bin/sh\n")};
    r = platform::spawn_process(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Permission denied (os error 13)");
}

// Deaths that stand for a crash become the matching Windows status code, KILL and TERM become 1,
// and other signals give 128 plus their number: USR1 is 10 and so gives 138. The signal field
// stays nonzero, which tells such an end from a plain exit with the same code.
TEST(SpawnProcess, DeathBySignalMapsToTheWindowsStatus) {
    struct Case {
        const char* signal;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"SEGV", 0xC0000005u}, {"ABRT", 0xC0000409u}, {"ILL", 0xC000001Du}, {"FPE", 0xC0000094u},
        {"TRAP", 0x80000003u}, {"KILL", 1u},          {"TERM", 1u},         {"USR1", 128u + 10u},
    };
    for (const auto& c : cases) {
        // $$ is the shell's own process id, so the child itself dies by the signal.
        ChildProcess child = spawn(shell(std::string("kill -") + c.signal + " $$"));
        auto exit = child.wait();
        ASSERT_TRUE(exit) << c.signal;
        // The code is a signed 32-bit number, so 0xC0000005 is held as -1073741819; the cast
        // compares the bits as they are written in the table.
        EXPECT_EQ(static_cast<std::uint32_t>(exit->code), c.code) << c.signal;
        EXPECT_NE(exit->signal, 0) << c.signal;
    }
    ChildProcess plain = spawn(shell("exit 255"));
    auto exit = plain.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 255);
    EXPECT_EQ(exit->signal, 0);
}

TEST(SpawnProcess, TerminateEndsAChildThatIgnoresPoliteSignalsAndIsHarmlessAfterTheEnd) {
    // An empty trap makes the shell ignore these signals, so only a KILL, which can't be ignored,
    // ends the loop. That is also why the code below is 1.
    ChildProcess child = spawn(shell("trap '' TERM INT HUP; echo ready; while :; do sleep 1; done"));
    auto out = child.take_stdout();
    char buf[16];
    ASSERT_TRUE(out.read(buf));  // "ready": the trap is in place
    // try_wait has two layers: the outer result tells whether asking worked, the inner optional is
    // empty while the child still runs.
    auto running = child.try_wait();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->has_value());
    ASSERT_TRUE(child.terminate());
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    // Ended and reaped: the same exit again, and terminating does nothing.
    auto again = child.try_wait();
    ASSERT_TRUE(again && again->has_value());
    EXPECT_EQ((*again)->code, 1);
    EXPECT_TRUE(child.terminate());
}

TEST(SpawnProcess, WritingToAChildThatStoppedReadingIsAnErrorNotASignal) {
    // The shell closes its own standard input before it reports, so "closed" means that nobody
    // reads there any more.
    ProcessStart request = shell("exec 0<&-; echo closed");
    request.in = StreamMode::pipe;
    ChildProcess child = spawn(request);
    auto in = child.take_stdin();
    auto out = child.take_stdout();
    EXPECT_EQ(read_all(out), "closed\n");
    // Once the child is reaped no reader of the pipe is left, so the write below can't succeed by
    // filling the pipe's buffer.
    ASSERT_TRUE(child.wait());
    auto r = in.write_all(std::string(1 << 16, 'x'));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Broken pipe (os error 32)");
    // The error must not be bought by ignoring SIGPIPE for the whole process, a setting that would
    // outlast the write.
    EXPECT_FALSE(ignores_pipe_signal());
}

TEST(RunCaptured, FeedsInputAndCollectsBothStreams) {
    platform::RunRequest req;
    // tr ends only at the end of its input, so the run also has to close the input after writing
    // it.
    req.argv = {"/bin/sh", "-c", "tr a-z A-Z; echo oops >&2; exit 4"};
    req.input = "hello\n";
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "HELLO\n");
    EXPECT_EQ(r->err, "oops\n");
    EXPECT_EQ(r->exit_code, 4);
    EXPECT_EQ(r->signal, 0);
    EXPECT_FALSE(r->timed_out);
}

TEST(RunCaptured, AChildThatReadsNoInputDoesNotEndThisProcess) {
    platform::RunRequest req;
    req.argv = {"/bin/sh", "-c", "exit 0"};
    // 1 MiB is more than a Linux pipe holds by default, so the writing can't finish before the
    // child exits. It meets a closed pipe, and the run still counts as a success with the child's
    // own exit code.
    req.input = std::string(1 << 20, 'x');
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_FALSE(ignores_pipe_signal());
}

TEST(RunCaptured, TheTimeLimitKillsTheChild) {
    platform::RunRequest req;
    req.argv = {"/bin/sh", "-c", "echo started; exec sleep 90"};
    auto r = ended_by_its_limit(req, "started\n");
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.signal, 9);
}

TEST(RunCaptured, AProcessLeftBehindHoldingTheOutputDoesNotHoldTheResult) {
    platform::RunRequest req;
    // The background sleep keeps standard output open long after the shell has exited.
    req.argv = {"/bin/sh", "-c", "sleep 30 & echo done; exit 7"};
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 7);
    EXPECT_EQ(r->out, "done\n");
    // No time limit was set; the run returns because the shell has exited, and a leftover holder
    // of the pipe does not count as a timeout.
    EXPECT_FALSE(r->timed_out);
}

TEST(RunCaptured, ReplacedEnvironmentEntriesMustBeNameValue) {
    platform::RunRequest req;
    req.argv = {"/bin/true"};
    req.replace_env = true;
    // One entry without "=" refuses the whole run, even though the entry before it is well formed.
    req.env = {"PATH=/bin", "JUNK"};
    auto r = platform::run_captured(req);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "The environment entry \"JUNK\" is not NAME=VALUE");
}

TEST(SpawnDetached, StartsWithoutWaiting) {
    testing_support::TempDir dir;
    std::string marker = dir.at("marker");
    ASSERT_TRUE(platform::spawn_detached({"/bin/sh", "-c", "echo > '" + marker + "'"}));
    // Not waited for by the call; the marker appears once the child has run, however loaded the machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(platform::exists(marker));
}

#endif  // _WIN32

// ---- Through the test child (platform-test-child, beside this test program) ----------------------------

std::string child_program() {
    // The helper is looked for beside the running test program, so the tests do not depend on the
    // current folder or on PATH.
    auto exe = platform::current_exe();
    if (!exe) throw std::runtime_error(exe.error().text());
    auto folder = platform::parent(*exe);
    if (!folder) throw std::runtime_error("no folder for " + *exe);
#ifdef _WIN32
    return platform::join(*folder, "platform-test-child.exe");
#else
    return platform::join(*folder, "platform-test-child");
#endif
}

// Puts the helper's path first and the steps after it; the helper works through them in order.
ProcessStart child_steps(std::vector<std::string> steps) {
    ProcessStart request;
    request.argv = {child_program()};
    request.argv.insert(request.argv.end(), steps.begin(), steps.end());
    return request;
}

// The child's standard output to its end, and its exit code.
std::pair<std::string, std::int32_t> output_and_exit(const ProcessStart& request) {
    ChildProcess child = spawn(request);
    // The pipe end is taken and drained before the wait, so output larger than the pipe's buffer
    // can't block the child for good.
    auto out = child.take_stdout();
    std::string text = read_all(out);
    auto exit = child.wait();
    if (!exit) throw std::runtime_error(exit.error().text());
    return {text, exit->code};
}

TEST(SpawnProcess, TheChildReceivesExactlyTheArgumentsSent) {
    // Each of these is written with quotes or backslash rules on Windows; the child must see them unchanged.
    const std::vector<std::string> arguments = {
        "plain",
        "",
        "two words",
        "tab\there",
        "say \"hi\"",
        "\"",
        "a\\\"b",
        "\\\\\"",
        "C:\\dir\\",
        "x\\\\y",
        "\\\\server\\share",
        "new\nline",
        "%PATH%",
        "a&b|c<d>e",
        "ünïcødé ✓ \xF0\x9F\x8E\xAE",
        "-flag=\"x y\"",
        "*",
        "",
        "ends with\\\\",
    };
    for (bool alone : {false, true}) {
        // Alone, the last argument's trailing backslashes stand before the end of the line.
        std::vector<std::string> steps = {"args"};
        if (alone) steps.push_back("C:\\my dir\\");
        else steps.insert(steps.end(), arguments.begin(), arguments.end());
        auto [out, code] = output_and_exit(child_steps(steps));
        EXPECT_EQ(code, 0);
        // Parsing without exceptions turns broken output into a value that is no array, so the
        // next check fails and shows the raw text.
        auto received = common::json::Value::parse(out, nullptr, false);
        ASSERT_TRUE(received.is_array()) << out;
        // The helper reports only what follows the "args" step, so the expected list leaves out
        // the first step.
        EXPECT_EQ(received.get<std::vector<std::string>>(), std::vector<std::string>(steps.begin() + 1, steps.end()));
    }
}

TEST(SpawnProcess, TheChildSeesTheProgramAsItWasNamed) {
    std::string program = child_program();
#ifdef _WIN32
    // Windows takes either separator; the name is passed on as written.
    for (auto& c : program)
        if (c == '\\') c = '/';
#endif
    ProcessStart request = child_steps({"argv0"});
    // Only the spelling of the program's name changes, and the child must report that spelling
    // rather than a normalized path.
    request.argv[0] = program;
    EXPECT_EQ(output_and_exit(request).first, program + "\n");
}

// A run deeper than the 260 characters Windows long allowed a path: a program in such a folder starts,
// and so does one whose working folder it is, or, where Windows cannot give a program that working folder
// (long paths off), the start fails at once and says why. Never a crash, never another folder.
TEST(SpawnProcess, AProgramAndAWorkingFolderDeeperThan260Characters) {
    testing_support::TempDir dir;
    std::string deep = dir.path();
    while (deep.size() <= 300) deep = platform::join(deep, std::string(40, 'd'));
    ASSERT_TRUE(platform::create_folders(deep));
    const std::string program = platform::join(deep, platform::file_name(child_program()));
    ASSERT_TRUE(platform::copy_file_new(child_program(), program));
    ASSERT_TRUE(platform::set_executable(program));

    ProcessStart deep_program = child_steps({"out:started"});
    deep_program.argv[0] = program;
#ifdef _WIN32
    // Wine cannot start a program whose path is longer than MAX_PATH at all ("File not found", in a bare
    // program too); Windows starts it from the path's "\\?\" form. Set by whoever runs the tests under
    // Wine, never on Windows itself.
    const bool wine = platform::get_env("WINEPREFIX").has_value();
#else
    const bool wine = false;
#endif
    if (!wine) {
        EXPECT_EQ(output_and_exit(deep_program), std::make_pair(std::string("started"), 0));
    }

    ProcessStart deep_folder = child_steps({"cwd"});
    deep_folder.cwd = deep;
    auto child = platform::spawn_process(deep_folder);
    if (child) {
        auto out = child->take_stdout();
        EXPECT_EQ(read_all(out), deep + "\n");
        EXPECT_TRUE(child->wait());
    } else {
#ifdef _WIN32
        EXPECT_EQ(child.error().text(), "The working folder " + deep + " is " + std::to_string(deep.size()) +
                                            " characters long: Windows starts a program in a folder of at most "
                                            "258 characters unless long paths are turned on (LongPathsEnabled)");
#else
        ADD_FAILURE() << child.error().text();
#endif
    }
}

TEST(SpawnProcess, TheChildRunsInItsFolderWithExactlyItsEnvironment) {
    testing_support::TempDir dir;
    // Each step prints one line: a variable set to nothing gives an empty line, while one that is
    // not in the list gives "<unset>".
    ProcessStart request = child_steps({"env:B_VALUE", "env:A_EMPTY", "env:NOT_GIVEN", "cwd"});
    request.cwd = dir.path();
    request.env = std::vector<std::pair<std::string, std::string>>{{"B_VALUE", "x=y ✓"}, {"A_EMPTY", ""}};
    auto [out, code] = output_and_exit(request);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "x=y ✓\n\n<unset>\n" + dir.path() + "\n");
}

TEST(SpawnProcess, TerminateEndsTheChildWithCodeOneAndIsHarmlessAfterTheEnd) {
    // The sleep of a minute is far longer than the test needs, so the child can only end early by
    // being terminated.
    ChildProcess child = spawn(child_steps({"out:ready", "sleep:60000"}));
    auto out = child.take_stdout();
    char buf[16];
    ASSERT_TRUE(out.read(buf));  // running
    auto running = child.try_wait();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->has_value());
    ASSERT_TRUE(child.terminate());
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
#ifdef _WIN32
    EXPECT_EQ(exit->signal, 0);
#endif
    auto again = child.try_wait();
    ASSERT_TRUE(again && again->has_value());
    EXPECT_EQ((*again)->code, 1);
    EXPECT_TRUE(child.terminate());
}

TEST(SpawnProcess, AFailedWriteToAClosedStandardOutputIsAnErrorInTheChild) {
    // The child waits for the end of its input, by which time its output has no reader; the write fails
    // (exit code 5) instead of ending the child.
    ProcessStart request = child_steps({"drain", "out!:too late", "exit:0"});
    request.in = StreamMode::pipe;
    ChildProcess child = spawn(request);
    // The output must lose its reader before the input is closed. Closing the input releases the
    // child from "drain", and in the other order its write could still find a reader and succeed.
    child.take_stdout().close();
    child.take_stdin().close();
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 5);
}

TEST(RunCaptured, FeedsInputAndCollectsBothStreamsFromAProgram) {
    platform::RunRequest req;
    req.argv = {child_program(), "cat", "err:oops\n", "exit:4"};
    // More than a pipe usually holds. The child echoes while it is still being fed, so the run has
    // to write and read at the same time; writing everything first would leave both sides waiting
    // for each other.
    req.input = std::string(200000, 'x') + "end\n";
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->out, req.input);
    EXPECT_EQ(r->err, "oops\n");
    EXPECT_EQ(r->exit_code, 4);
    EXPECT_EQ(r->signal, 0);
    EXPECT_FALSE(r->timed_out);
}

TEST(RunCaptured, TheTimeLimitEndsAProgram) {
    platform::RunRequest req;
    req.argv = {child_program(), "out:started\n", "sleep:90000"};
    auto r = ended_by_its_limit(req, "started\n");
#ifdef _WIN32
    // Windows reports the code the process was ended with.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.signal, 0);
#else
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.signal, 9);
#endif
}

TEST(RunCaptured, AProgramsLeftBehindChildHoldingTheOutputDoesNotHoldTheResult) {
    platform::RunRequest req;
    // The grandchild keeps the output open for 20 seconds after the child has ended.
    req.argv = {child_program(), "grandchild", "out:done\n", "exit:7"};
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->exit_code, 7);
    // A search instead of an exact match, since the grandchild shares this output and may have
    // added text of its own before the result was returned.
    EXPECT_NE(r->out.find("done\n"), std::string::npos) << r->out;
    EXPECT_EQ(r->out.find("outlived"), std::string::npos) << r->out;
    EXPECT_FALSE(r->timed_out);
}

#ifdef _WIN32

// Codes keep all 32 bits and are read as signed: 0xC0000005 is 3221225477, and less 4294967296
// that is -1073741819. With 259 the wait must go by the process having ended, not by the value of
// its code.
TEST(SpawnProcess, ExitCodesAreTheWindowsThirtyTwoBitValues) {
    struct Case {
        const char* step;
        std::int32_t code;
    };
    const Case cases[] = {
        {"exit:0", 0},
        {"exit:255", 255},
        {"exit:259", 259},  // the value Windows also uses for "still running"
        {"exit:0xC0000005", -1073741819},
        {"exit:0xC0000409", -1073740791},
        {"exit:0x80000003", static_cast<std::int32_t>(0x80000003u)},
    };
    for (const auto& c : cases) {
        auto [out, code] = output_and_exit(child_steps({c.step}));
        EXPECT_EQ(code, c.code) << c.step;
    }
}

TEST(SpawnProcess, NoGrandchildOutlivesATerminatedChild) {
    // The grandchild shares the output and would write "outlived" after 20 seconds.
    ChildProcess child = spawn(child_steps({"grandchild", "out:child\n", "sleep:60000"}));
    auto out = child.take_stdout();
    std::string seen;
    char buf[256];
    while (seen.find("child\n") == std::string::npos || seen.find("grandchild\n") == std::string::npos) {
        auto n = out.read(buf);
        ASSERT_TRUE(n && *n > 0) << seen;
        seen.append(buf, *n);
    }
    ASSERT_TRUE(child.terminate());
    // The output ends as soon as both holders of it are gone.
    seen += read_all(out);
    EXPECT_EQ(seen.find("outlived"), std::string::npos) << seen;
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
}

#ifdef _WIN32
TEST(SpawnProcess, AProcessStartedOutOfTheJobOutlivesATerminatedChild) {
    // A runtime's helper may ask to leave the job; the child's other descendants still end with it. Both
    // grandchildren share the output: the plain one would write "outlived" after 20 seconds, and the one out
    // of the job writes "apart to the end" once the input it shares with the child is closed.
    ProcessStart request = child_steps({"breakaway", "grandchild", "out:child started\n", "sleep:60000"});
    request.in = StreamMode::pipe;
    ChildProcess child = spawn(request);
    auto in = child.take_stdin();
    auto out = child.take_stdout();
    std::string seen;
    char buf[256];
    for (const char* signal : {"apart\n", "grandchild\n", "child started\n"}) {
        while (seen.find(signal) == std::string::npos) {
            auto n = out.read(buf);
            ASSERT_TRUE(n && *n > 0) << seen;
            seen.append(buf, *n);
        }
    }
    ASSERT_TRUE(child.terminate());
    auto exit = child.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    in.close();
    // The output ends once the process out of the job has written its last line and ended.
    seen += read_all(out);
    EXPECT_NE(seen.find("apart to the end\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("outlived"), std::string::npos) << seen;
}
#endif

// The child's environment block is in the order Windows keeps one: names compared ordinally by their
// upper-case forms, so "AB" comes before "A[" and "A_B" ('B' < '[' < '_'), where lower-case forms would
// put them the other way round. Programs that search the block by halves depend on that order.
TEST(SpawnProcess, TheEnvironmentBlockIsInTheOrderWindowsKeeps) {
    ProcessStart request = child_steps({"envnames"});
    request.env = std::vector<std::pair<std::string, std::string>>{
        {"a_b", "1"}, {"A[", "2"}, {"Ab", "3"}, {"Path", "4"}, {"aa", "5"}};
    auto [out, code] = output_and_exit(request);
    EXPECT_EQ(code, 0);
    // The system may add variables of its own (Wine does); only the ones given are looked at.
    std::vector<std::string> given;
    for (auto name : common::split(out, '\n'))
        if (request.env->end() != std::ranges::find(*request.env, name, &std::pair<std::string, std::string>::first))
            given.emplace_back(name);
    EXPECT_EQ(given, (std::vector<std::string>{"aa", "Ab", "A[", "a_b", "Path"})) << out;
}

TEST(SpawnProcess, FindsProgramsOnThePathAndStartsNoBatchFile) {
    testing_support::TempDir dir;
    const std::string program = child_program();
    const std::string folder = *platform::parent(program);
    const auto old_path = platform::get_env("PATH");
    // Changes this process's own PATH, since the bare names are looked up there. The helper's
    // folder comes last, so the search has to go past a folder without the program and a relative
    // entry.
    platform::set_env("PATH", dir.path() + ";relative;" + folder);
    for (const std::string name : {"platform-test-child", "platform-test-child.exe", "PLATFORM-TEST-CHILD.EXE"}) {
        ProcessStart request;
        request.argv = {name, "argv0", "args", "found"};
        auto [out, code] = output_and_exit(request);
        // "argv0" prints the name as it was asked for, not the path that was found, and ends the
        // line; "args" prints the remaining arguments as a JSON array without one.
        EXPECT_EQ(out, name + "\n[\"found\"]");
    }
    ProcessStart missing;
    missing.argv = {"no-such-program-here"};
    auto r = platform::spawn_process(missing);
    // Restored before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would see the changed PATH.
    if (old_path) platform::set_env("PATH", *old_path);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_not_found()) << r.error().text();

    // A batch file would run through the command interpreter, which reads arguments by rules of its own.
    for (const char* name : {"run.bat", "run.CMD"}) {
        ProcessStart batch;
        // The file really exists, so the refusal is due to its extension, whatever the case of its
        // letters. The "&" in the argument would separate two commands if an interpreter read it.
        batch.argv = {dir.write(name, "@echo off\r\n"), "x & calc"};
        auto refused = platform::spawn_process(batch);
        ASSERT_FALSE(refused) << name;
        EXPECT_TRUE(
            refused.error().text().ends_with(std::string(name) + " is a batch file, which is not started as a program"))
            << refused.error().text();
    }
}

// Windows programs take UTF-16 text, so bytes that can't be converted are refused and named before
// the start instead of being replaced. The byte FF and the byte FE occur nowhere in UTF-8, and C3
// opens a two-byte sequence that is cut off here.
TEST(SpawnProcess, TextThatIsNotUtf8CannotReachAWindowsProgram) {
    struct Case {
        ProcessStart request;
        std::string message;
    };
    // The program is number 0 and "args" number 1, so the bad text is argument 2.
    ProcessStart arg = child_steps({"args", "\xFF.dll"});
    ProcessStart cwd = child_steps({});
    cwd.cwd = "C:\\\xC3";
    ProcessStart value = child_steps({});
    value.env = std::vector<std::pair<std::string, std::string>>{{"KELN_GAME_DIR", "C:\\\xFE"}};
    const Case cases[] = {
        {arg, "Argument 2 of the command is not valid UTF-8"},
        {cwd, "The working folder is not valid UTF-8"},
        {value, "The value of the environment variable KELN_GAME_DIR is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto r = platform::spawn_process(c.request);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().text(), c.message);
    }
}

TEST(SpawnProcess, WritingToAChildThatEndedIsAnError) {
    ProcessStart request = child_steps({"exit:0"});
    request.in = StreamMode::pipe;
    ChildProcess child = spawn(request);
    auto in = child.take_stdin();
    ASSERT_TRUE(child.wait());
    // Windows has closed the child's handles by the time it reports the end; Wine may do so a moment
    // later, and a write waiting for room then fails as well.
    common::Result<> r;
    // The result starts out as a success, and the loop ends with the first failed write, or after
    // 16 writes of 64 KiB, 1 MiB in all.
    for (int i = 0; i < 16 && r; ++i) r = in.write_all(std::string(1 << 16, 'x'));
    ASSERT_FALSE(r);
    // Error 109 is the Windows code for a broken pipe; only the number is compared, as the
    // system's wording can differ.
    EXPECT_TRUE(r.error().text().ends_with("(os error 109)")) << r.error().text();
}

#endif  // _WIN32
}  // namespace
