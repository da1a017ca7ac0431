// A stand-in for the runtime sorvane.exe, installed under that name in a test's runtime folder.
//
// It follows the script file named by STANDIN_SCRIPT (which the launcher passes through like any other
// variable it does not manage), one instruction per line. A line "N: instruction" applies only to the
// N-th call of the stand-in with that script (calls are counted in <script>.calls), so a second call can
// behave differently. Instructions:
//   record PATH        append {"call", "argv", "cwd", "env"} as one JSON line to PATH
//   out TEXT           TEXT and a line feed on standard output; `err TEXT` the same on standard error
//   outraw TEXT        TEXT without a line feed (also `errraw`); TEXT knows \n \r \t \\ and \xHH
//   sleep MS           wait
//   wait-for PATH      wait until PATH exists (for at most a minute, a guard against a hang)
//   grandchild MS      start a process that keeps standard output and error open for MS, and go on
//   grandchild-chatter MS  start a process that writes "chatter N" (N = 1, 2, ...) to standard output
//                      every 10 ms for MS, or until a write fails, and go on
//   grandchild-lock PATH  start a process that takes an exclusive lock on PATH, writes PATH.held once it
//                      holds it, and then waits far longer than any test (until it is ended)
//   ignore-term        ignore SIGTERM and SIGINT from here on
//   flood N REPORT     write N numbered lines as fast as possible, then write to REPORT the longest time
//                      in microseconds one write was blocked
//   signal NAME        die by that signal (SEGV, ABRT, ILL, FPE, TRAP, KILL, TERM)
//   exit CODE          end with that exit code
// Without an exit instruction it ends with 0.
//
// Those processes are the stand-in itself, started as `sorvane.exe --standin-sleep MS` or
// `sorvane.exe --standin-chatter MS` or `sorvane.exe --standin-hold PATH`, so that they run wherever the stand-in runs.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "common/text.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/program_entry.hpp"

namespace {

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

void append_file(const std::string& path, const std::string& bytes) {
    std::string old = platform::read_file(path).value_or("");
    (void)platform::remove_file(path);
    auto f = platform::File::create_new(path);
    if (f) (void)f->write_all(old + bytes);
}

int next_call(const std::string& script) {
    std::string path = script + ".calls";
    int n = std::atoi(platform::read_file(path).value_or("0").c_str()) + 1;
    (void)platform::remove_file(path);
    auto f = platform::File::create_new(path);
    if (f) (void)f->write_all(std::to_string(n));
    return n;
}

void record(const std::string& path, int call, int argc, char** argv) {
    common::json::Value v = common::json::Value::object();
    v["call"] = call;
    v["argv"] = common::json::Value::array();
    for (int i = 0; i < argc; ++i) v["argv"].push_back(common::utf8_lossy(argv[i]));
    v["cwd"] = platform::current_dir().value_or("");
    v["env"] = common::json::Value::object();
    for (const auto& [name, value] : platform::list_env())
        v["env"][common::utf8_lossy(name)] = common::utf8_lossy(value);
    append_file(path, common::json::write_compact(v) + "\n");
}

#ifdef _WIN32
// Windows has no such signals: a process that dies of the fault ends with the status the system gives it.
[[noreturn]] void die_of(std::string_view name) {
    std::fflush(nullptr);
    std::uint32_t status = 1;  // ended from outside (KILL, TERM)
    if (name == "SEGV") status = 0xC0000005u;
    if (name == "ABRT") status = 0xC0000409u;
    if (name == "ILL") status = 0xC000001Du;
    if (name == "FPE") status = 0xC0000094u;
    if (name == "TRAP") status = 0x80000003u;
    std::_Exit(static_cast<int>(status));
}
#else
[[noreturn]] void die_of(std::string_view name) {
    int sig = SIGTERM;
    if (name == "SEGV") sig = SIGSEGV;
    if (name == "ABRT") sig = SIGABRT;
    if (name == "ILL") sig = SIGILL;
    if (name == "FPE") sig = SIGFPE;
    if (name == "TRAP") sig = SIGTRAP;
    if (name == "KILL") sig = SIGKILL;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}
#endif

void flood(long count, const std::string& report) {
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    std::string block;
    for (long i = 1; i <= count; ++i) {
        block += "line ";
        block += std::to_string(i);
        block += '\n';
        if (block.size() >= 4096 || i == count) {
            auto start = Clock::now();
            (void)platform::write_stdout(block);
            longest = std::max(longest, Clock::now() - start);
            block.clear();
        }
    }
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    append_file(report, std::to_string(us) + "\n");
}

// Starts this program again with these arguments, its output streams this process's own.
void start_self(const std::vector<std::string>& args) {
    auto self = platform::current_exe();
    if (!self) return;
    platform::ProcessStart request;
    request.argv = {*self};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.out = platform::StreamMode::inherit;
    request.err = platform::StreamMode::inherit;
    (void)platform::spawn_process(request);
}

int chatter(long ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (long i = 1; std::chrono::steady_clock::now() < end; ++i) {
        if (!platform::write_stdout("chatter " + std::to_string(i) + "\n")) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

int hold_lock(const std::string& path) {
    bool held_elsewhere = false;
    auto lock = platform::ExclusiveFileLock::try_acquire(path, held_elsewhere);
    if (!lock) return 3;
    if (auto f = platform::File::create_new(path + ".held")) (void)f->write_all("held");
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--standin-sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argv[2])));
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--standin-hold") return hold_lock(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--standin-chatter") return chatter(std::stol(argv[2]));
    auto script = platform::get_env("STANDIN_SCRIPT");
    if (!script) return 0;
    auto text = platform::read_file(*script);
    if (!text) return 0;
    const int call = next_call(*script);

    for (auto raw : common::split(*text, '\n')) {
        std::string_view line = raw;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (auto colon = line.find(": ");
            colon != std::string_view::npos && colon > 0 &&
            line.substr(0, colon).find_first_not_of("0123456789") == std::string_view::npos) {
            if (std::stoi(std::string(line.substr(0, colon))) != call) continue;
            line.remove_prefix(colon + 2);
        }
        auto space = line.find(' ');
        std::string_view op = line.substr(0, space);
        std::string arg = space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));

        if (op == "record") record(arg, call, argc, argv);
        else if (op == "out") (void)platform::write_stdout(unescape(arg) + "\n");
        else if (op == "err") (void)platform::write_stderr(unescape(arg) + "\n");
        else if (op == "outraw") (void)platform::write_stdout(unescape(arg));
        else if (op == "errraw") (void)platform::write_stderr(unescape(arg));
        else if (op == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(arg)));
        else if (op == "wait-for") {
            for (int i = 0; i < 12000 && !platform::exists(arg); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (op == "grandchild") start_self({"--standin-sleep", std::to_string(std::stol(arg))});
        else if (op == "grandchild-chatter") start_self({"--standin-chatter", std::to_string(std::stol(arg))});
        else if (op == "grandchild-lock") start_self({"--standin-hold", arg});
        else if (op == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGINT, SIG_IGN);
        } else if (op == "flood") {
            auto sp = arg.find(' ');
            flood(std::stol(arg.substr(0, sp)), arg.substr(sp + 1));
        } else if (op == "signal") {
            die_of(arg);
        } else if (op == "exit") {
            std::fflush(nullptr);
            return std::stoi(arg);
        }
    }
    return 0;
}
