#pragma once
// The command channel between the page and the launcher. A message from the page is the JSON text
// {"cmd": name, "args": {...}}; its answer settles the page's promise exactly once, on the main thread,
// with the reply value or the error text, also when the name is unknown or the handler drops its reply.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "desktop/framework_commands.hpp"
#include "desktop/main_thread_queue.hpp"
#include "main/app.hpp"

namespace desktop {

// Delivers the answer of one call to the page. Run on the main thread, once per call.
using Settle = std::function<void(const common::Result<launcher::JsonValue>&)>;

// The launcher's dispatcher: false when the name is not one of its commands.
using Dispatch = std::function<bool(std::string_view command, launcher::CommandArguments args, launcher::Reply reply)>;

// A reply that reaches `settle` once through the queue: later calls are ignored, and a reply dropped
// without a call answers with an error.
launcher::Reply make_reply(std::shared_ptr<MainThreadQueue> queue, std::string command, Settle settle);

class CommandBridge {
public:
    // `framework`: the shell's own commands (window, web view, dialogs, clipboard); only granted names reach it.
    CommandBridge(std::shared_ptr<MainThreadQueue> queue, Dispatch dispatch, FrameworkCommands* framework,
                  bool trace_commands);

    // One message from the page. `from_page`: the message came from the page's own origin; others are refused.
    void handle_message(std::string_view text, bool from_page, Settle settle);

private:
    std::shared_ptr<MainThreadQueue> queue_;
    Dispatch dispatch_;
    FrameworkCommands* framework_;
    bool trace_;
};

}  // namespace desktop
