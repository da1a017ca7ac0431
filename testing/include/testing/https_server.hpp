#pragma once
// Starts the loopback HTTPS test server (https_server.py) for the given host names and stops it when
// dropped. Clients reach it through `network()`: its throwaway certificate authority and every host name
// mapped to 127.0.0.1 and its port.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http.hpp"
#include "testing/temp_dir.hpp"

namespace testing_support {

class HttpsServer {
public:
    explicit HttpsServer(std::vector<std::string> hosts = {"pkg.test", "mirror.test"});
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const { return port_; }
    // A port on 127.0.0.1 that accepts connections and never answers (a TLS handshake there stalls).
    int silent_port() const { return silent_port_; }
    std::string ca_file() const { return control_.at("ca.crt"); }
    platform::http::TestNetwork network() const;
    // "host=127.0.0.1:port,..." for launcher-host's SORVANE_TEST_CONNECT_TO.
    std::string connect_to_text() const;

    // Replaces the routes: key "<host><path>", value as https_server.py describes.
    void set_routes(const nlohmann::json& routes) const;
    // Every request so far, oldest first: {"method", "host", "path", "headers"}.
    std::vector<nlohmann::json> requests() const;
    void clear_requests() const;

private:
    TempDir control_;
    std::vector<std::string> hosts_;
    int port_ = 0;
    int silent_port_ = 0;
};

}  // namespace testing_support
