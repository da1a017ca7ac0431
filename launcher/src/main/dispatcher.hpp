#pragma once
// The one handler of the page's commands: selects the command by its exact name, reads its arguments in
// the table's order, takes the locks the table names, runs the body and replies exactly once.

#include <memory>
#include <string_view>

#include "main/app.hpp"
#include "main/launcher_state.hpp"

namespace launcher {

// Returns false for a name that is none of the launcher's commands (the caller replies
// "Command {} not found"); otherwise `reply` is called exactly once.
bool dispatch_command(const std::shared_ptr<Launcher>& state, AppHandle& app, std::string_view command,
                      CommandArguments args, Reply reply);

// Runs `body` as one blocking job and replies with its result; a job that ends abnormally (an exception
// escaping it) is replied with an error text that says so.
void run_blocking_job(AppHandle& app, std::string_view command, std::function<common::Result<JsonValue>()> body,
                      Reply reply);

}  // namespace launcher
