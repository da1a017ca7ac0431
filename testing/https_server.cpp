#include "testing/https_server.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "python_command.hpp"

namespace testing_support {

HttpsServer::HttpsServer(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
    std::vector<std::string> argv = python_command();
    argv.insert(argv.end(), {SORVANE_HTTPS_SERVER_SCRIPT, control_.path()});
    argv.insert(argv.end(), hosts_.begin(), hosts_.end());
    if (auto r = platform::spawn_detached(argv); !r)
        throw std::runtime_error("Starting the test server (" + argv.front() + "): " + r.error().text());
    // Python's start (under Wine through cmd.exe, on a loaded machine) may take its time: a guard, not a limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        auto text = platform::read_file(control_.at("port"));
        if (text && !text->empty()) {
            // The silent port is written before the main one.
            port_ = std::stoi(*text);
            silent_port_ = std::stoi(platform::read_file(control_.at("silent_port")).value_or("0"));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the test server did not start");
}

HttpsServer::~HttpsServer() { control_.write("stop", ""); }

platform::http::TestNetwork HttpsServer::network() const {
    platform::http::TestNetwork n;
    n.ca_file = ca_file();
    for (const auto& h : hosts_) n.connect_to.emplace_back(h, "127.0.0.1:" + std::to_string(port_));
    return n;
}

std::string HttpsServer::connect_to_text() const {
    std::string out;
    for (const auto& h : hosts_) {
        if (!out.empty()) out += ",";
        out += h + "=127.0.0.1:" + std::to_string(port_);
    }
    return out;
}

void HttpsServer::set_routes(const nlohmann::json& routes) const { control_.write("routes.json", routes.dump()); }

std::vector<nlohmann::json> HttpsServer::requests() const {
    std::vector<nlohmann::json> out;
    auto text = platform::read_file(control_.at("requests.log"));
    if (!text) return out;
    std::size_t start = 0;
    while (start < text->size()) {
        auto nl = text->find('\n', start);
        if (nl == std::string::npos) break;
        out.push_back(nlohmann::json::parse(text->substr(start, nl - start)));
        start = nl + 1;
    }
    return out;
}

void HttpsServer::clear_requests() const { (void)platform::remove_file(control_.at("requests.log")); }

}  // namespace testing_support
