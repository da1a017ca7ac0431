// A small program the platform tests start as a child. Its arguments are steps, done in order:
//   args          print the arguments that follow as one JSON array of strings, and stop
//   out:TEXT      TEXT on standard output (err:TEXT on standard error), no line feed added
//   cat           copy standard input to standard output, to its end
//   drain         read standard input to its end and drop it
//   out!:TEXT     TEXT on standard output; a failed write ends the program with exit code 5
//   env:NAME      the variable's value, or <unset>, and a line feed, on standard output
//   envnames      the name of every variable, in the order the system holds them, each with a line feed
//   cwd           the current folder and a line feed on standard output
//   argv0         the program's own argv[0] and a line feed on standard output
//   sleep:MS      wait
//   grandchild    start this program again with `out:grandchild sleep:20000 out:outlived`, sharing the
//                 output streams, and go on
//   breakaway     (Windows) start this program again out of the job with `out:apart drain out:apart to the end`
//                 (each text with a line feed), sharing all three streams, and go on; when the system
//                 refuses, "breakaway refused: " and its error on standard output, and end with exit code 3
//   exit:N        end at once with the exit code N (decimal or 0x hex, a 32-bit value)
// Without an exit step it ends with 0.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"
#include "platform/program_entry.hpp"
#ifdef _WIN32
#include "windows_jobs.hpp"
#endif

namespace {

int run(const std::string& argv0, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view step = args[i];
        auto value = [&](std::string_view prefix) { return std::string(step.substr(prefix.size())); };
        if (step == "args") {
            nlohmann::json rest = nlohmann::json::array();
            for (std::size_t j = i + 1; j < args.size(); ++j) rest.push_back(args[j]);
            (void)platform::write_stdout(rest.dump());
            return 0;
        } else if (step.starts_with("out:")) {
            (void)platform::write_stdout(value("out:"));
        } else if (step.starts_with("out!:")) {
            if (!platform::write_stdout(value("out!:"))) return 5;
        } else if (step.starts_with("env:")) {
            (void)platform::write_stdout(platform::get_env(value("env:")).value_or("<unset>") + "\n");
        } else if (step == "envnames") {
            std::string names;
            for (const auto& entry : platform::list_env()) names += entry.first + "\n";
            (void)platform::write_stdout(names);
        } else if (step == "argv0") {
            (void)platform::write_stdout(argv0 + "\n");
        } else if (step == "cwd") {
            (void)platform::write_stdout(platform::current_dir().value_or("<unknown>") + "\n");
        } else if (step == "drain") {
            char buf[4096];
            while (std::fread(buf, 1, sizeof buf, stdin) > 0) {}
        } else if (step.starts_with("err:")) {
            (void)platform::write_stderr(value("err:"));
        } else if (step == "cat") {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) (void)platform::write_stdout({buf, n});
        } else if (step.starts_with("sleep:")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(value("sleep:"))));
        } else if (step == "grandchild") {
            auto self = platform::current_exe();
            if (!self) return 3;
            platform::ProcessStart request;
            request.argv = {*self, "out:grandchild\n", "sleep:20000", "out:outlived\n"};
            request.out = platform::StreamMode::inherit;
            request.err = platform::StreamMode::inherit;
            auto child = platform::spawn_process(request);
            if (!child) {
                (void)platform::write_stderr(child.error().text());
                return 3;
            }
#ifdef _WIN32
        } else if (step == "breakaway") {
            auto self = platform::current_exe();
            if (!self) return 3;
            auto refused = platform_test::start_out_of_job({*self, "out:apart\n", "drain", "out:apart to the end\n"});
            if (!refused.empty()) {
                (void)platform::write_stdout("breakaway refused: " + refused + "\n");
                return 3;
            }
#endif
        } else if (step.starts_with("exit:")) {
            std::fflush(nullptr);
            auto code = static_cast<std::uint32_t>(std::stoull(value("exit:"), nullptr, 0));
            std::_Exit(static_cast<int>(code));
        } else {
            (void)platform::write_stderr("unknown step: " + std::string(step));
            return 2;
        }
    }
    return 0;
}

}  // namespace

int program_main(int argc, char** argv) {
    return run(argc > 0 ? argv[0] : "", std::vector<std::string>(argv + 1, argv + argc));
}
