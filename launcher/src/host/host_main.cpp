// launcher-host: the launcher's start-up and command dispatcher without a window, for tests.
//
// Reads one JSON object per line on standard input: {"id": <any>, "cmd": "<name>", "args": {...}}.
// Writes one line per reply, {"id": <same>, "ok": <value>} or {"id": <same>, "error": "<error text>"},
// and one line per event, {"event": "<name>", "payload": <value>}, in the order they happen. Replies of
// asynchronous commands may come out of order. A run's `process-status` and `process-log` events come out as
// they are sent. At the end of input it waits for the replies still owed and for the end of a run that is
// still active (its final event), then exits 0. A start-up failure ends it with status 101, as the
// launcher's does.
//
// Test settings, read here only (the launcher itself never reads them):
//   SORVANE_TEST_CA_FILE          a certificate authority file that replaces the system's
//   SORVANE_TEST_CONNECT_TO       "host=address:port,..." sends those host names to a loopback server
//   SORVANE_TEST_CATALOG_DIGESTS  a digest data file (the format of catalog_digests.txt) for the runtime
//                                 package catalog
//   SORVANE_TEST_ROAMING_APP_DATA the folder taken for the roaming application-data folder when the
//                                 data folder is chosen (Windows names its own whatever APPDATA says)
//   SORVANE_TEST_UPDATE_TEXT_LIMIT_MS  a positive number: how long the updater's whole text replies (the
//                                 release record, the checksum file) may take, in place of the request
//                                 timeout, so that tests of a trickling server end quickly
//
// SORVANE_TEST_HELPER_LIMIT_MS, when set to a positive number, is the time limit of every helper program
// the PC checks and fixes start, so that tests of a hanging stand-in end quickly. SORVANE_TEST_HELPERS_ON_PATH
// set to 1 has those programs found on PATH, where the tests put their stand-ins, instead of in the system
// folder. The launcher itself has neither override.

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "common/command_args.hpp"
#include "common/json.hpp"
#include "common/text.hpp"
#include "common/worker_pool.hpp"
#include "main/launcher_app.hpp"
#include "pc_checks/system_queries.hpp"
#include "platform/console.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/program_entry.hpp"
#include "runtimes/runtime_commands.hpp"

namespace {

using launcher::JsonValue;

class LineWriter {
public:
    void write(const JsonValue& line) {
        std::string text = common::json::write_compact(line) + "\n";
        std::lock_guard<std::mutex> l(mutex_);
        // A reader that went away leaves nobody to tell.
        (void)platform::write_stdout(text);
    }
    // {"event", "payload"}, the payload already written.
    void write_event(const std::string& event, std::string_view payload_json) {
        std::lock_guard<std::mutex> l(mutex_);
        event_line_.assign("{\"event\":");
        common::json::append_string(event_line_, event);
        event_line_ += ",\"payload\":";
        event_line_ += payload_json;
        event_line_ += "}\n";
        (void)platform::write_stdout(event_line_);
    }

private:
    std::mutex mutex_;
    std::string event_line_;  // reused: a run's output passes here batch after batch
};

class HostApp final : public launcher::AppHandle {
public:
    explicit HostApp(LineWriter& out) : out_(out) {}
    void emit_json(const std::string& event, std::string_view payload_json) override {
        out_.write_event(event, payload_json);
    }
    void exit(int status) override { std::_Exit(status); }
    void spawn_blocking(std::function<void()> job) override { pool_.spawn(std::move(job)); }

private:
    LineWriter& out_;
    common::WorkerPool pool_;
};

class NoWindow final : public launcher::WindowHost {
public:
    common::Result<> create_main_window(const std::string&) override { return {}; }
};

// Counts the replies still owed, so the end of input can wait for them.
class Owed {
public:
    void add() {
        std::lock_guard<std::mutex> l(m_);
        ++n_;
    }
    void done() {
        std::lock_guard<std::mutex> l(m_);
        if (--n_ == 0) cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return n_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int n_ = 0;
};

JsonValue reply_line(const JsonValue& id, const common::Result<JsonValue>& result) {
    JsonValue line = JsonValue::object();
    line["id"] = id;
    if (result) line["ok"] = *result;
    else line["error"] = result.error().text();
    return line;
}

// The network settings of the environment, none when neither is set.
std::optional<platform::http::TestNetwork> test_network() {
    auto ca = platform::get_env("SORVANE_TEST_CA_FILE");
    auto connect = platform::get_env("SORVANE_TEST_CONNECT_TO");
    if (!ca && !connect) return std::nullopt;
    platform::http::TestNetwork network;
    network.ca_file = ca.value_or("");
    std::string pairs = connect.value_or("");  // the views of split point into it
    for (auto item : common::split(pairs, ',')) {
        auto eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        network.connect_to.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
    return network;
}

// A positive whole number of milliseconds from the environment, none otherwise.
std::optional<std::chrono::milliseconds> test_limit_ms(const char* name) {
    auto text = platform::get_env(name);
    if (!text) return std::nullopt;
    long long ms = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
    if (ec == std::errc() && end == text->data() + text->size() && ms > 0) return std::chrono::milliseconds(ms);
    return std::nullopt;
}

void apply_test_helper_limit() {
    if (auto limit = test_limit_ms("SORVANE_TEST_HELPER_LIMIT_MS")) pc_checks::set_helper_limits_for_tests(*limit);
    if (platform::get_env("SORVANE_TEST_HELPERS_ON_PATH") == "1") pc_checks::find_helpers_on_path_for_tests();
}

// The package sources for the test settings, none when none is set.
common::Result<std::optional<runtimes::RuntimeSources>> test_runtime_sources(
    const std::optional<platform::http::TestNetwork>& network) {
    auto digests = platform::get_env("SORVANE_TEST_CATALOG_DIGESTS");
    if (!network && !digests) return std::optional<runtimes::RuntimeSources>();
    runtimes::RuntimeSources sources = runtimes::builtin_sources();
    sources.test_network = network;
    if (digests) {
        auto text = platform::read_file(*digests);
        if (!text) return common::fail_with_context(std::move(text.error()), "Reading " + *digests);
        auto catalog = runtimes::catalog_with_digests(*text);
        if (!catalog) return common::fail_with_context(std::move(catalog.error()), "Reading " + *digests);
        sources.catalog = std::make_shared<const runtimes::Catalog>(std::move(*catalog));
    }
    return std::optional<runtimes::RuntimeSources>(std::move(sources));
}

// Reads one request line into `line`, without its LF; false at the end of the input. A line longer than
// max_request_bytes is not kept: `too_long` is set and the rest of it is skipped.
bool read_request_line(std::istream& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    auto* buffer = in.rdbuf();
    bool any = false;
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n') return true;
        if (line.size() < common::max_request_bytes) line.push_back(static_cast<char>(c));
        else too_long = true;
    }
    return any;
}

}  // namespace

int program_main(int, char**) {
    apply_test_helper_limit();
    LineWriter out;
    HostApp app(out);
    NoWindow windows;
    launcher::LauncherApp launcher_app;
    if (auto roaming = platform::get_env("SORVANE_TEST_ROAMING_APP_DATA"); roaming && !roaming->empty())
        launcher_app.use_roaming_folder(*roaming);
    auto network = test_network();
    auto text_limit = test_limit_ms("SORVANE_TEST_UPDATE_TEXT_LIMIT_MS");
    if (network || text_limit) launcher_app.use_update_network(updater::UpdaterNetwork{network, text_limit});
    auto sources = test_runtime_sources(network);
    if (!sources) {
        (void)platform::write_stderr(sources.error().text() + "\n");
        return 2;
    }
    if (*sources) launcher_app.use_runtime_sources(std::move(**sources));
    if (auto r = launcher_app.setup(app, windows); !r) {
        (void)platform::write_stderr(launcher::setup_failure_report(r.error()));
        return 101;
    }

    Owed owed;
    std::string line;
    bool too_long = false;
    auto refuse = [&out](std::string text) {
        JsonValue err = JsonValue::object();
        err["id"] = nullptr;
        err["error"] = std::move(text);
        out.write(err);
    };
    while (read_request_line(std::cin, line, too_long)) {
        if (too_long) {
            refuse(common::request_too_large().text());
            continue;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Parsed into the tree, which keeps a key given twice, so that the argument readers can refuse it.
        namespace json = common::json;
        auto request = json::parse_tree(line);
        if (!request || request->kind != json::Kind::object) {
            refuse(request ? std::string("a request must be a JSON object") : request.error().text());
            continue;
        }
        const json::Node* parts[3] = {};
        std::string repeated_part;
        for (int i = 0; const char* key : {"id", "cmd", "args"}) {
            bool repeated = false;
            parts[i++] = json::find_member(*request, key, &repeated);
            if (repeated && repeated_part.empty()) repeated_part = key;
        }
        if (!repeated_part.empty()) {
            refuse(json::duplicate_field(json::Position{}, repeated_part).text());
            continue;
        }
        JsonValue id = parts[0] ? json::tree_to_value(*parts[0]) : JsonValue();
        std::string cmd = parts[1] && parts[1]->kind == json::Kind::string ? parts[1]->text : std::string();
        launcher::CommandArguments args;
        if (parts[2]) args = *parts[2];
        else args.kind = json::Kind::object;

        owed.add();
        bool known = launcher_app.dispatch(cmd, std::move(args), [&out, &owed, id](common::Result<JsonValue> r) {
            out.write(reply_line(id, r));
            owed.done();
        });
        if (!known) {
            out.write(reply_line(id, std::unexpected(common::command_not_found(cmd))));
            owed.done();
        }
    }
    owed.wait();
    while (launcher::is_run_active(*launcher_app.state()->run_slot))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
