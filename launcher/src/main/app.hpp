#pragma once
// What the launcher's logic knows of the application around it. The desktop shell (a window with the page)
// and the headless command host both fill these interfaces; nothing here knows which one runs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "common/json.hpp"

namespace launcher {

using JsonValue = nlohmann::ordered_json;
// The arguments of a command as they were sent: the parsed tree, which keeps a key given twice (a Value
// would keep only the later), so that the argument readers refuse it as the file readers do.
using CommandArguments = common::json::Node;

// The application handle: events to the page, the end of the application, blocking jobs.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Sends an event to every listener of the page, its payload written as compact JSON (read only during
    // the call). Callable from any thread; never blocks the sender (a sender may hold `run_slot`). Events of
    // one sender arrive in the order they were sent.
    virtual void emit_json(const std::string& event, std::string_view payload_json) = 0;
    void emit(const std::string& event, const JsonValue& payload) {
        emit_json(event, common::json::write_compact(payload));
    }
    // Ends the application with this exit status. Callable from any thread.
    virtual void exit(int status) = 0;
    // Runs a blocking job on the worker pool.
    virtual void spawn_blocking(std::function<void()> job) = 0;
};

// The one reply of a command: the JSON value, or the error text. Called exactly once, from any thread;
// the shell delivers it to the page from its main thread.
using Reply = std::function<void(common::Result<JsonValue>)>;

// Creates the one window of the application (the shell knows the window record).
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Creates the window `main` with the web view's data folder.
    virtual common::Result<> create_main_window(const std::string& webview_data_dir) = 0;
};

enum class WindowEvent { close_requested, other };

}  // namespace launcher
