// A stand-in for the Windows programs the PC checks and fixes start (reg.exe, tasklist.exe,
// powershell.exe), copied under those names into a folder the test puts on PATH.
//
// The copy reads `<its own path>.mode`, three lines: the behaviour ("answer", "fail" or "hang"), the folder
// of answer files and the file each call is appended to. Each call is one line there: the program's file
// name and its arguments, separated by U+001F, written in one piece (fixes run at the same time and their
// lines must not interleave).
//
// "answer" behaves like the program, from the answer files:
//   reg.exe query KEY /v NAME      prints reg-<NAME> (with '/', '\' and ':' made '_') and ends with 0, else
//                                  prints reg.exe's error and ends with 1
//   reg.exe add ...                ends with the code in reg-add-exit (0 when missing)
//   tasklist.exe ...               prints `tasklist`, or ends with 1 when it is missing
//   powershell.exe A B -Command "(Get-PSDrive 'D').Free"   prints free-<D> when present, ends with 0
//   powershell.exe ... (any other) ends with the code in powershell-exit (0 when missing)
// "fail" writes the program's refusal to standard error and ends with 1; "hang" waits a minute.
// "opener" (explorer.exe) appends each argument as a line of its own instead, and ends with 0.

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/text.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/program_entry.hpp"
#include "platform/system_programs.hpp"

namespace {

std::string fixture_name(std::string text) {
    for (auto& c : text)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    return text;
}

int exit_code_in(const std::string& file) {
    auto text = platform::read_file(file);
    if (!text) return 0;
    return std::atoi(text->c_str());
}

// Prints the answer file (UTF-8) as the system's programs print into a pipe; false when there is none.
bool print_answer(const std::string& file) {
    auto text = platform::read_file(file);
    if (!text) return false;
    (void)platform::write_stdout(platform::console_output_bytes(*text));
    return true;
}

int answer(std::string_view program, const std::string& answers, const std::vector<std::string>& args) {
    if (program == "reg.exe") {
        if (!args.empty() && args[0] == "query") {
            if (args.size() > 3 && print_answer(platform::join(answers, "reg-" + fixture_name(args[3])))) return 0;
            (void)platform::write_stderr("ERROR: The system was unable to find the specified registry key or value.\n");
            return 1;
        }
        if (!args.empty() && args[0] == "add") return exit_code_in(platform::join(answers, "reg-add-exit"));
        return 1;
    }
    if (program == "tasklist.exe") return print_answer(platform::join(answers, "tasklist")) ? 0 : 1;
    if (program == "powershell.exe") {
        if (args.size() > 3 && args[2] == "-Command") {
            constexpr std::string_view head = "(Get-PSDrive '", tail = "').Free";
            const std::string& command = args[3];
            if (command.starts_with(head) && command.ends_with(tail) && command.size() >= head.size() + tail.size()) {
                auto drive = command.substr(head.size(), command.size() - head.size() - tail.size());
                (void)print_answer(platform::join(answers, "free-" + fixture_name(drive)));
            }
            return 0;
        }
        return exit_code_in(platform::join(answers, "powershell-exit"));
    }
    return 1;
}

int fail(std::string_view program) {
    if (program == "reg.exe") (void)platform::write_stderr("ERROR: Access is denied.\n");
    else if (program == "powershell.exe") (void)platform::write_stderr("Get-PSDrive : Cannot find drive.\n");
    else (void)platform::write_stderr("ERROR: x\n");
    return 1;
}

}  // namespace

int program_main(int argc, char** argv) {
    auto self = platform::current_exe();
    if (!self) return 2;
    auto mode_text = platform::read_file(*self + ".mode");
    if (!mode_text) return 2;
    std::vector<std::string> mode;
    for (auto line : common::split(*mode_text, '\n')) mode.emplace_back(line);
    if (mode.size() < 3) return 2;
    const std::string program = platform::file_name(*self);
    std::vector<std::string> args(argv + 1, argv + argc);

    if (mode[0] == "opener") {
        std::string lines;
        for (const auto& a : args) lines += a + "\n";
        if (auto log = platform::File::open_append(mode[2])) (void)log->write_all(lines);
        return 0;
    }
    std::string line = program;
    for (const auto& a : args) line += "\x1f" + a;
    if (auto log = platform::File::open_append(mode[2])) (void)log->write_all(line + "\n");

    if (mode[0] == "hang") {
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return 0;
    }
    if (mode[0] == "fail") return fail(program);
    return answer(program, mode[1], args);
}
