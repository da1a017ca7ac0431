#include "host_session.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"

namespace core_tests {

Value HostRun::reply(const Value& id) const {
    for (const auto& l : lines)
        if (l.contains("id") && l["id"] == id) return l;
    return Value();
}

std::vector<Value> HostRun::events() const {
    std::vector<Value> out;
    for (const auto& l : lines)
        if (l.contains("event")) out.push_back(l);
    return out;
}

HostSession::HostSession() {}

std::string HostSession::data_dir() const { return dir_.at("config/app.sorvane.launcher"); }

std::map<std::string, std::string> HostSession::host_environment() const {
#ifdef _WIN32
    const char list_separator = ';';
#else
    const char list_separator = ':';
#endif
    std::string path;
    for (const auto& p : path_prefix) path += p + list_separator;
    if (inherit_path) path += platform::get_env("PATH").value_or("/usr/bin:/bin");
    else if (!path.empty()) path.pop_back();
    std::map<std::string, std::string> vars = {{"HOME", dir_.path()},
                                               {"XDG_CONFIG_HOME", dir_.at("config")},
                                               {"XDG_DATA_HOME", dir_.at("data")},
                                               {"PATH", path},
                                               // the PC checks' helpers from PATH, where the stand-ins are
                                               {"SORVANE_TEST_HELPERS_ON_PATH", "1"}};
#ifdef _WIN32
    // The system names the roaming folder whatever the environment says: the host takes this one instead.
    vars["SORVANE_TEST_ROAMING_APP_DATA"] = dir_.at("config");
    // What every Windows program expects to find in its environment.
    for (const char* name : {"SystemRoot", "WINDIR", "TEMP", "TMP"})
        if (auto value = platform::get_env(name)) vars[name] = *value;
#endif
    for (const auto& [k, v] : env) vars[k] = v;
    return vars;
}

HostRun HostSession::run_lines(const std::vector<std::string>& lines) const {
    platform::RunRequest req;
    req.argv = {program};
    req.replace_env = true;
    for (const auto& [k, v] : host_environment()) req.env.push_back(k + "=" + v);
    req.cwd = dir_.path();
    for (const auto& l : lines) req.input += l + "\n";
    req.timeout_ms = 110000;  // a guard against a hang, inside the test's own limit
    auto r = platform::run_captured(req);
    if (!r) throw std::runtime_error("Starting " + program + ": " + r.error().text());
    if (r->timed_out) throw std::runtime_error(program + " did not end within 110 seconds");
    HostRun out;
    out.exit_code = r->exit_code;
    out.err = r->err;
    size_t start = 0;
    while (start < r->out.size()) {
        size_t nl = r->out.find('\n', start);
        if (nl == std::string::npos) nl = r->out.size();
        std::string line = r->out.substr(start, nl - start);
        start = nl + 1;
        if (line.empty()) continue;
        auto v = common::json::parse(line);
        if (!v) throw std::runtime_error("launcher-host wrote a line that is not JSON: " + line);
        out.lines.push_back(std::move(*v));
    }
    return out;
}

HostRun HostSession::run(const std::vector<std::pair<std::string, Value>>& requests) const {
    std::vector<std::string> lines;
    int id = 1;
    for (const auto& [cmd, args] : requests) {
        Value req = Value::object();
        req["id"] = id++;
        req["cmd"] = cmd;
        req["args"] = args;
        lines.push_back(req.dump());
    }
    return run_lines(lines);
}

Value HostSession::call(const std::string& cmd, const Value& args) const {
    auto r = run({{cmd, args}});
    return r.reply(1);
}

std::string install_fake_opener(HostSession& host) {
    std::string log = host.dir().at("opened.txt");
#ifdef _WIN32
    // Explorer in a Windows folder of the test's own.
    std::string windows = host.dir().mkdir("fakewindows");
    std::string exe = platform::join(windows, "explorer.exe");
    EXPECT_TRUE(platform::copy_file_new(FAKE_WINDOWS_TOOL_EXE, exe));
    host.dir().write("fakewindows/explorer.exe.mode", "opener\n\n" + log + "\n");
    host.env["WINDIR"] = windows;
#else
    std::string bin = host.dir().mkdir("fakebin");
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n";
    std::string path = host.dir().write("fakebin/xdg-open", script);
    std::string cmd = "chmod +x '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    host.path_prefix.push_back(bin);
#endif
    return log;
}

std::string folder_over_file_error() {
    testing_support::TempDir dir;
    auto made = platform::create_folders(dir.write("file", ""));
    return made ? std::string("<made>") : made.error().text();
}

std::string wait_for_lines(const std::string& path, size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        auto bytes = platform::read_file(path);
        if (bytes && size_t(std::count(bytes->begin(), bytes->end(), '\n')) >= lines) return *bytes;
        if (std::chrono::steady_clock::now() >= deadline) return "<nothing opened>";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace core_tests

namespace core_tests {

struct LiveHost::State {
    platform::ChildProcess child;
    platform::PipeEnd input;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Value> lines;
    std::string err;
    bool ended = false;
    int next_id = 1;
};

LiveHost::LiveHost(const HostSession& session) : state_(std::make_unique<State>()) {
    platform::ProcessStart request;
    request.argv = {LAUNCHER_HOST_EXE};
    request.cwd = session.dir().path();
    request.env.emplace();
    for (const auto& [k, v] : session.host_environment()) request.env->emplace_back(k, v);
    request.in = platform::StreamMode::pipe;
    request.err = platform::StreamMode::inherit;
    auto child = platform::spawn_process(request);
    if (!child) throw std::runtime_error(std::string("Starting ") + LAUNCHER_HOST_EXE + ": " + child.error().text());
    state_->child = std::move(*child);
    state_->input = state_->child.take_stdin();
    state_->reader = std::thread([s = state_.get(), out = state_->child.take_stdout()]() mutable {
        std::string pending;
        char buf[8192];
        for (;;) {
            auto n = out.read(buf);
            if (!n || *n == 0) break;
            pending.append(buf, *n);
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                auto v = common::json::parse(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                std::lock_guard<std::mutex> l(s->mutex);
                if (v) s->lines.push_back(std::move(*v));
                s->changed.notify_all();
            }
        }
        std::lock_guard<std::mutex> l(s->mutex);
        s->ended = true;
        s->changed.notify_all();
    });
}

LiveHost::~LiveHost() {
    if (state_->reader.joinable()) (void)finish();
}

int LiveHost::send(const std::string& cmd, const Value& args) {
    int id = state_->next_id++;
    Value req = Value::object();
    req["id"] = id;
    req["cmd"] = cmd;
    req["args"] = args;
    (void)state_->input.write_all(req.dump() + "\n");
    return id;
}

Value LiveHost::wait_for(const std::function<bool(const Value&)>& test) {
    std::unique_lock<std::mutex> l(state_->mutex);
    Value found;
    state_->changed.wait_for(l, std::chrono::seconds(60), [&] {
        for (const auto& line : state_->lines)
            if (test(line)) {
                found = line;
                return true;
            }
        return state_->ended;
    });
    return found;
}

Value LiveHost::reply(int id) {
    return wait_for([id](const Value& line) { return line.contains("id") && line["id"] == id; });
}

HostRun LiveHost::finish() {
    state_->input.close();
    if (state_->reader.joinable()) state_->reader.join();
    HostRun run;
    auto exit = state_->child.wait();
    run.exit_code = exit ? exit->code : -1;
    std::lock_guard<std::mutex> l(state_->mutex);
    run.lines = state_->lines;
    return run;
}

}  // namespace core_tests
