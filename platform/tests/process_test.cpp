#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using platform::ChildProcess;
using platform::ProcessStart;
using platform::StreamMode;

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
    if (!child) throw std::runtime_error(child.error().text());
    return std::move(*child);
}

ProcessStart shell(const std::string& script) {
    ProcessStart request;
    request.argv = {"/bin/sh", "-c", script};
    return request;
}

// Whether this process ignores SIGPIPE, from the kernel's own account (bit 12 of SigIgn).
bool ignores_pipe_signal() {
    auto status = platform::read_file("/proc/self/status");
    if (!status) return false;
    auto at = status->find("SigIgn:");
    if (at == std::string::npos) return false;
    std::uint64_t mask = std::stoull(status->substr(at + 7, 32), nullptr, 16);
    return (mask >> 12) & 1u;
}

TEST(SpawnProcess, GivesTheChildExactlyItsArgumentsFolderAndEnvironment) {
    testing_support::TempDir dir;
    ProcessStart request = shell("printf '%s|' \"$0\" \"$1\" \"$(pwd)\"; env | sort");
    request.argv.push_back("one two");
    request.argv.push_back("'quoted' $HOME");
    request.cwd = dir.path();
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
    ASSERT_TRUE(other.terminate());
    ASSERT_TRUE(other.wait());
}

TEST(SpawnProcess, RefusesNulCharactersAndBadNamesBeforeStarting) {
    struct Case {
        ProcessStart request;
        std::string message;
    };
    ProcessStart nul_arg = shell("true");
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

TEST(SpawnProcess, AProgramThatCannotStartIsAnErrorHere) {
    testing_support::TempDir dir;
    ProcessStart request;
    request.argv = {dir.at("missing.exe")};
    auto r = platform::spawn_process(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "No such file or directory (os error 2)");

    request.argv = {dir.write("not-executable", "#!/bin/sh\n")};
    r = platform::spawn_process(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Permission denied (os error 13)");
}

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
        ChildProcess child = spawn(shell(std::string("kill -") + c.signal + " $$"));
        auto exit = child.wait();
        ASSERT_TRUE(exit) << c.signal;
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
    ChildProcess child = spawn(shell("trap '' TERM INT HUP; echo ready; while :; do sleep 1; done"));
    auto out = child.take_stdout();
    char buf[16];
    ASSERT_TRUE(out.read(buf));  // "ready": the trap is in place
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
    ProcessStart request = shell("exec 0<&-; echo closed");
    request.in = StreamMode::pipe;
    ChildProcess child = spawn(request);
    auto in = child.take_stdin();
    auto out = child.take_stdout();
    EXPECT_EQ(read_all(out), "closed\n");
    ASSERT_TRUE(child.wait());
    auto r = in.write_all(std::string(1 << 16, 'x'));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Broken pipe (os error 32)");
    EXPECT_FALSE(ignores_pipe_signal());
}

TEST(RunCaptured, FeedsInputAndCollectsBothStreams) {
    platform::RunRequest req;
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
    req.input = std::string(1 << 20, 'x');
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_FALSE(ignores_pipe_signal());
}

TEST(RunCaptured, TheTimeLimitKillsTheChild) {
    platform::RunRequest req;
    req.argv = {"/bin/sh", "-c", "echo started; exec sleep 30"};
    req.timeout_ms = 200;
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->timed_out);
    EXPECT_EQ(r->exit_code, -1);
    EXPECT_EQ(r->signal, 9);
    EXPECT_EQ(r->out, "started\n");
}

TEST(RunCaptured, AProcessLeftBehindHoldingTheOutputDoesNotHoldTheResult) {
    platform::RunRequest req;
    // The background sleep keeps standard output open long after the shell has exited.
    req.argv = {"/bin/sh", "-c", "sleep 30 & echo done; exit 7"};
    auto r = platform::run_captured(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 7);
    EXPECT_EQ(r->out, "done\n");
    EXPECT_FALSE(r->timed_out);
}

TEST(RunCaptured, ReplacedEnvironmentEntriesMustBeNameValue) {
    platform::RunRequest req;
    req.argv = {"/bin/true"};
    req.replace_env = true;
    req.env = {"PATH=/bin", "JUNK"};
    auto r = platform::run_captured(req);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "The environment entry \"JUNK\" is not NAME=VALUE");
}

TEST(SpawnDetached, StartsWithoutWaiting) {
    testing_support::TempDir dir;
    std::string marker = dir.at("marker");
    ASSERT_TRUE(platform::spawn_detached({"/bin/sh", "-c", "echo > '" + marker + "'"}));
    // Not waited for by the call; the marker appears once the child has run.
    for (int i = 0; i < 1000 && !platform::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(platform::exists(marker));
}

}  // namespace
