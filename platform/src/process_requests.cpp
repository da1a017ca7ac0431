#include "platform/process.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "process_requests.hpp"

namespace platform {

namespace {

common::Result<> check_text(std::string_view text, std::string_view what) {
    if (text.find('\0') != std::string_view::npos)
        return common::fail(fmt::format("{} contains a NUL character", what));
    return {};
}

}  // namespace

common::Result<> check_start(const ProcessStart& request) {
    if (request.argv.empty() || request.argv[0].empty()) return common::fail("No program to start");
    for (std::size_t i = 0; i < request.argv.size(); ++i) {
        auto what = i == 0 ? std::string("The program path") : fmt::format("Argument {} of the command", i);
        if (auto r = check_text(request.argv[i], what); !r) return r;
    }
    if (auto r = check_text(request.cwd, "The working folder"); !r) return r;
    if (request.env) {
        for (const auto& [name, value] : *request.env) {
            if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
                return common::fail(
                    fmt::format("The environment variable name \"{}\" is not valid", common::printable(name)));
            if (auto r = check_text(value, fmt::format("The value of the environment variable {}", name)); !r) return r;
        }
    }
    return {};
}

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
