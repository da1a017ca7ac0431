#pragma once
// Starting other programs. Always an argument vector, never a shell.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace platform {

// Starts a program and does not wait for it; the child is reaped when it ends, so none is left behind.
// argv[0] is looked up on PATH when it holds no separator.
common::Result<> spawn_detached(const std::vector<std::string>& argv);


}  // namespace platform

namespace platform {

struct CapturedRun {
    int exit_code = -1;     // the exit status, or -1 when the program was ended by a signal
    int signal = 0;         // the signal that ended it, 0 when it exited
    std::string out;        // standard output
    std::string err;        // standard error
};

struct RunRequest {
    std::vector<std::string> argv;
    // The child's whole environment as NAME=VALUE entries; empty keeps this process's environment.
    std::vector<std::string> env;
    bool replace_env = false;
    std::string cwd;          // "" keeps the current folder
    std::string input;        // written to standard input, which is then closed
    int timeout_ms = 60000;   // the child is killed after this long
};

// Runs a program to its end, feeding standard input and collecting both outputs.
common::Result<CapturedRun> run_captured(const RunRequest& request);

}  // namespace platform
