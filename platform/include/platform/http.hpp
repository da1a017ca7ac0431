#pragma once
// The one HTTP client. TLS is always verified against the system's certificate authorities. The client
// follows redirects itself, at most `max_redirects` in a row, and asks the caller's rule about every
// location before it is requested (the first one and each redirect target). A request waits at most
// `request_timeout` for the response head, and afresh at most that long for each read of the body.
// Bodies are read piece by piece by the caller.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/file.hpp"

namespace platform::http {

struct Header {
    std::string name;
    std::string value;
};

// Decides whether a location may be requested; a failure ends the request with its error.
using TargetRule = std::function<common::Result<>(const std::string& url)>;

// The rule of every download of packages: HTTPS locations only.
// Refusal: "Refusing to fetch {url}: only HTTPS locations are allowed".
common::Result<> require_https(const std::string& url);

// For tests only, never filled by the launcher itself: a certificate authority file that replaces the
// system's, and host names sent to another address (the Host header and the TLS server name stay those
// of the location, so certificates are still verified for the real name).
struct TestNetwork {
    std::string ca_file;
    std::vector<std::pair<std::string, std::string>> connect_to;  // host name -> "address:port"
};

struct ClientOptions {
    std::chrono::milliseconds connect_timeout{15'000};
    std::chrono::milliseconds request_timeout{900'000};
    std::string user_agent;
    int max_redirects = 10;
    TargetRule allow_target;                   // empty: every http and https location
    std::optional<TestNetwork> test_network;  // tests only
};

class Response;

class Client {
public:
    static common::Result<Client> create(ClientOptions options);

    // Sends a GET request, the headers line by line after the User-Agent, and waits for the final
    // response head. Redirect responses (301, 302, 303, 307, 308 with a Location) are followed; any
    // other status is returned as it is. Errors name the location: a refused location, a failed
    // connection or TLS handshake, "No response from {url} within {time}", "Too many redirects
    // (more than {n}) from {url}".
    common::Result<Response> get(const std::string& url, const std::vector<Header>& headers = {}) const;

    const ClientOptions& options() const { return *options_; }

private:
    explicit Client(std::shared_ptr<const ClientOptions> options) : options_(std::move(options)) {}
    // One request to `url`, no redirect followed: the system's half of `get`.
    common::Result<Response> request(const std::string& url, const std::vector<Header>& headers) const;
    std::shared_ptr<const ClientOptions> options_;
};

class Response final : public Reader {
public:
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    ~Response() override;

    int status() const { return status_; }
    // The location that answered (after redirects).
    const std::string& url() const { return url_; }
    // The body length the server announced, none without a Content-Length header.
    std::optional<std::uint64_t> content_length() const { return content_length_; }
    // The first header of that name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;

    // Reads the next piece of the body; 0 at its end. Errors: a broken or short body (the transfer's own
    // description), "The response from {url} stalled for more than {time}".
    common::Result<std::size_t> read(std::span<char> buffer) override;
    // Reads the rest of the body whole, as one read: all of it must have arrived within `limit` from now,
    // however slowly it trickles, and it may hold at most `cap` bytes. Errors: those of `read`, "The
    // response from {url} did not arrive whole within {time}", "The response from {url} is larger than {cap}
    // bytes".
    common::Result<std::string> read_all(std::chrono::milliseconds limit,
                                         std::uint64_t cap = std::numeric_limits<std::uint64_t>::max());

    // For a status from 400 to 599: "HTTP status {code} {reason} for {url}"; nothing otherwise.
    common::Result<> error_for_status() const;

private:
    friend class Client;
    struct Transfer;
    explicit Response(std::unique_ptr<Transfer> transfer);
    // Takes the final response head: status, location and headers (the announced length read from them),
    // and the client's request timeout, which bounds each read.
    void take_head(int status, std::string url, std::vector<Header> headers, std::chrono::milliseconds timeout);
    // The system's half of reading: the next piece of the body, waiting until `deadline` at most; when
    // nothing has arrived by then, `timed_out` is set and 0 returned.
    common::Result<std::size_t> read_by(std::span<char> buffer, std::chrono::steady_clock::time_point deadline,
                                        bool& timed_out);
    std::unique_ptr<Transfer> transfer_;
    std::chrono::milliseconds request_timeout_{0};
    int status_ = 0;
    std::string url_;
    std::optional<std::uint64_t> content_length_;
    std::vector<Header> headers_;
};

// The standard reason phrase of a status code ("Not Found"), "<unknown status code>" for others.
std::string_view reason_phrase(int status);
// "{code} {reason}", for example "404 Not Found".
std::string status_line(int status);

}  // namespace platform::http
