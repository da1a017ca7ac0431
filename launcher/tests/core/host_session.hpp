#pragma once
// Drives the real `launcher-host` in a fresh temporary folder with its own HOME and XDG folders, so its
// data folder is `<tmp>/config/app.sorvane.launcher`.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "testing/temp_dir.hpp"

namespace core_tests {

using common::json::Value;

struct HostRun {
    int exit_code = -1;
    std::string err;
    std::vector<Value> lines;  // every line of standard output, parsed
    // The reply line with this id (a null Value when there is none).
    Value reply(const Value& id) const;
    std::vector<Value> events() const;
};

class HostSession {
public:
    HostSession();
    const testing_support::TempDir& dir() const { return dir_; }
    // The launcher data folder the host will choose.
    std::string data_dir() const;
    // Extra environment for the host (added to HOME, XDG_*, PATH).
    std::map<std::string, std::string> env;
    // Folders put in front of PATH.
    std::vector<std::string> path_prefix;
    // Whether PATH goes on with this process's own PATH after them (else it is those folders alone).
    bool inherit_path = true;
    // The program run: launcher-host, or a copy of it elsewhere.
    std::string program = LAUNCHER_HOST_EXE;

    // Sends the lines (already JSON text) and closes standard input; waits for the host to end.
    HostRun run_lines(const std::vector<std::string>& lines) const;
    // Sends {"id": i, "cmd": cmd, "args": args} for each request, ids counting from 1.
    HostRun run(const std::vector<std::pair<std::string, Value>>& requests) const;
    // One command; the reply's "ok" value or "error" text as the reply line.
    Value call(const std::string& cmd, const Value& args = Value::object()) const;

    // HOME, XDG_*, PATH and `env`, as the host gets them.
    std::map<std::string, std::string> host_environment() const;

private:
    testing_support::TempDir dir_;
};

// A launcher-host that keeps running while the test sends commands one at a time and reads the lines as
// they come out. Closing it closes the host's input and waits for the host to end.
class LiveHost {
public:
    explicit LiveHost(const HostSession& session);
    ~LiveHost();
    LiveHost(const LiveHost&) = delete;
    LiveHost& operator=(const LiveHost&) = delete;

    // Sends {"id", "cmd", "args"} with the next id (from 1) and returns that id.
    int send(const std::string& cmd, const Value& args = Value::object());
    // Waits until a line satisfies `test` (a guard of 60 seconds against a hang) and returns it; null on
    // the guard.
    Value wait_for(const std::function<bool(const Value&)>& test);
    Value reply(int id);
    // Closes the input and waits for the end; every line the host wrote.
    HostRun finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A stand-in for the desktop's opener (`xdg-open` first on PATH; on Windows explorer.exe in the folder
// WINDIR names) that appends each argument as a line to
// the file whose path it returns.
std::string install_fake_opener(HostSession& host);
// The file's text once it holds at least `lines` lines (the opener runs on its own: waits up to a minute, a
// guard against a hang), else "<nothing opened>".
std::string wait_for_lines(const std::string& path, size_t lines);

// The system's error for a folder made where a file is (Linux: "File exists (os error 17)").
std::string folder_over_file_error();

// The error text of a reply, or "<ok>" when it succeeded.
inline std::string error_of(const Value& reply) {
    return reply.contains("error") ? reply["error"].get<std::string>() : "<ok>";
}

}  // namespace core_tests
