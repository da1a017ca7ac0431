#include "updater/running_program.hpp"

#include <cstdlib>

#include "platform/env.hpp"
#include "platform/process.hpp"

namespace updater {

common::Result<std::string> ThisProgram::executable_path() const { return platform::current_exe(); }

common::Result<> ThisProgram::start(const std::string& executable) {
    // Windows starts it with CREATE_NO_WINDOW; here a detached child with the null device as input.
    return platform::spawn_detached({executable});
}

void ThisProgram::request_exit(int status) {
    if (exit_) exit_(status);
    else std::exit(status);
}

}  // namespace updater
