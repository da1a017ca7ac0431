#include "testing/zip_fixture.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "python_command.hpp"

namespace testing_support {

void make_zip(const std::string& path, const nlohmann::json& members) {
    std::string listing = path + ".members.json";
    {
        auto f = platform::File::create_new(listing);
        if (!f || !f->write_all(members.dump()) || !f->close()) throw std::runtime_error("cannot write " + listing);
    }
    platform::RunRequest req;
    req.argv = python_command();
    req.argv.insert(req.argv.end(), {SORVANE_MAKE_ZIP_SCRIPT, path, listing});
    if (python_runs_detached) {
        // The script says through a status file when it is done.
        const std::string status = path + ".status";
        req.argv.push_back(status);
        auto r = platform::run_captured(req);
        std::string text = r ? std::string() : "Starting " + req.argv.front() + ": " + r.error().text();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r && text.empty()) {
            if (auto done = platform::read_file(status); done && !done->empty()) text = *done;
            else if (std::chrono::steady_clock::now() > deadline) text = "no status from the script within 60 s";
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        (void)platform::remove_file(status);
        (void)platform::remove_file(listing);
        if (text != "ok") throw std::runtime_error("make_zip.py failed: " + text);
        return;
    }
    auto r = platform::run_captured(req);
    (void)platform::remove_file(listing);
    if (!r) throw std::runtime_error("Starting " + req.argv.front() + ": " + r.error().text());
    if (r->exit_code != 0) throw std::runtime_error("make_zip.py failed: " + r->err);
}

}  // namespace testing_support
