#pragma once
// What the updater needs of the program it runs in: the path of its executable, starting a new copy of
// it, and ending it. The launcher passes its own process; tests pass a driver program or a stand-in.

#include <functional>
#include <string>

#include "common/error.hpp"

namespace updater {

class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    // The full path of the running executable's image.
    virtual common::Result<std::string> executable_path() const = 0;
    // Starts `executable` as a new process with no arguments, inheriting the environment, the working
    // folder and the standard output streams, without a console window; it is not waited for.
    virtual common::Result<> start(const std::string& executable) = 0;
    // Asks the application to end with this status.
    virtual void request_exit(int status) = 0;
};

// This process: the system's executable path, the one process launcher, and `exit` for the end.
class ThisProgram final : public RunningProgram {
public:
    explicit ThisProgram(std::function<void(int)> exit = {}) : exit_(std::move(exit)) {}
    common::Result<std::string> executable_path() const override;
    common::Result<> start(const std::string& executable) override;
    void request_exit(int status) override;

private:
    std::function<void(int)> exit_;
};

}  // namespace updater
