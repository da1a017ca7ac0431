#include "desktop/command_bridge.hpp"

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "common/command_args.hpp"
#include "common/json.hpp"
#include "platform/startup_trace.hpp"

namespace desktop {

namespace {

struct ReplyOnce {
    std::atomic<bool> done{false};
    std::shared_ptr<MainThreadQueue> queue;
    std::string command;
    Settle settle;

    // `settle` moves into the posted work, so what it holds (the page's reply handle) is also released on
    // the main thread, never on the worker that answered.
    void deliver(common::Result<launcher::JsonValue> result) {
        if (done.exchange(true)) return;
        queue->post([settle = std::move(settle), result = std::move(result)] { settle(result); });
    }
    ~ReplyOnce() {
        if (!done) deliver(common::fail(fmt::format("Command {} ended without a reply", command)));
    }
};

}  // namespace

launcher::Reply make_reply(std::shared_ptr<MainThreadQueue> queue, std::string command, Settle settle) {
    auto once = std::make_shared<ReplyOnce>();
    once->queue = std::move(queue);
    once->command = std::move(command);
    once->settle = std::move(settle);
    return [once](common::Result<launcher::JsonValue> result) { once->deliver(std::move(result)); };
}

CommandBridge::CommandBridge(std::shared_ptr<MainThreadQueue> queue, Dispatch dispatch, FrameworkCommands* framework,
                             bool trace_commands)
    : queue_(std::move(queue)), dispatch_(std::move(dispatch)), framework_(framework), trace_(trace_commands) {}

void CommandBridge::handle_message(std::string_view text, bool from_page, Settle settle) {
    if (!from_page) {
        make_reply(queue_, "", std::move(settle))(common::fail("Commands are accepted only from the launcher's page"));
        return;
    }
    if (text.size() > common::max_request_bytes) {
        make_reply(queue_, "", std::move(settle))(std::unexpected(common::request_too_large()));
        return;
    }
    // Parsed into the tree, which keeps a key given twice, so that the argument readers can refuse it.
    namespace json = common::json;
    auto message = json::parse_tree(text);
    bool repeated = false;
    const json::Node* name = message ? json::find_member(*message, "cmd", &repeated) : nullptr;
    const json::Node* given = name ? json::find_member(*message, "args", &repeated) : nullptr;
    if (!name || name->kind != json::Kind::string || repeated) {
        make_reply(queue_, "", std::move(settle))(common::fail("The page sent a malformed command message"));
        return;
    }
    const std::string command = name->text;
    launcher::CommandArguments args;
    args.kind = json::Kind::object;
    if (given && given->kind != json::Kind::null) args = *given;
    if (trace_) std::fprintf(stderr, "[sorvane] command %s\n", command.c_str());
    if (platform::startup_trace_enabled()) {
        // Every call while starting: a command that holds the main thread shows as the gap it leaves.
        const std::string step = command == "bootstrap" ? "bootstrap" : "command " + command;
        platform::trace_startup_step(step + " request");
        settle = [step, settle = std::move(settle)](const common::Result<launcher::JsonValue>& r) {
            settle(r);
            platform::trace_startup_step(step + " reply");
        };
    }

    if (trace_) {
        settle = [command, settle = std::move(settle)](const common::Result<launcher::JsonValue>& r) {
            if (!r)
                std::fprintf(stderr, "[sorvane] command %s failed: %s\n", command.c_str(), r.error().text().c_str());
            settle(r);
        };
    }
    auto reply = make_reply(queue_, command, std::move(settle));
    try {
        if (is_framework_command(command)) {
            const auto granted = granted_framework_command(command);
            if (!granted || framework_ == nullptr) {
                reply(common::fail(fmt::format("{} not allowed: the window's permissions do not grant it", command)));
                return;
            }
            framework_->call(*granted, json::tree_to_value(args), reply);
            return;
        }
        if (!dispatch_ || !dispatch_(command, std::move(args), reply))
            reply(common::fail(common::command_not_found(command)));
    } catch (...) {
        reply(common::fail(common::current_exception_text(fmt::format("Command {} failed", command))));
    }
}

}  // namespace desktop
