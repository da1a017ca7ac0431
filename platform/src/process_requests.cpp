#include "platform/process.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "run_request.hpp"

namespace platform {

common::Result<ProcessStart> start_of_run(const RunRequest& req) {
    ProcessStart request;
    request.argv = req.argv;
    request.cwd = req.cwd;
    if (req.replace_env) {
        request.env.emplace();
        for (const auto& entry : req.env) {
            auto eq = entry.find('=');
            if (eq == std::string::npos || eq == 0)
                return common::fail(
                    fmt::format("The environment entry \"{}\" is not NAME=VALUE", common::printable(entry)));
            request.env->emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
        }
    }
    request.in = req.input.empty() ? StreamMode::null : StreamMode::pipe;
    request.out = StreamMode::pipe;
    request.err = StreamMode::pipe;
    return request;
}

common::Result<> spawn_detached(const std::vector<std::string>& argv) {
    ProcessStart request;
    request.argv = argv;
    request.out = StreamMode::inherit;
    request.err = StreamMode::inherit;
    auto child = spawn_process(request);
    if (!child) return std::unexpected(child.error());
    // Dropping the child releases it; it is reaped in the background when it ends.
    return {};
}

}  // namespace platform
