// The HTTP client on libcurl. One easy handle per request, driven through a multi handle so that the
// caller pulls the body piece by piece and every wait has its own deadline.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "../src/http_client.hpp"
#include "common/text.hpp"
#include "platform/http.hpp"

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes held for the caller before the transfer is paused.
constexpr std::size_t kHeldBytes = 1 << 20;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct Response::Transfer {
    std::shared_ptr<const ClientOptions> options;
    std::string url;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* request_headers = nullptr;
    curl_slist* connect_to = nullptr;
    char error_text[CURL_ERROR_SIZE] = {};

    int status = 0;
    bool head_done = false;
    std::vector<Header> headers;
    bool paused = false;
    std::string held;  // body bytes not yet handed to the caller
    std::size_t held_offset = 0;
    bool finished = false;
    CURLcode result = CURLE_OK;

    ~Transfer() {
        if (easy) {
            if (multi) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(request_headers);
        curl_slist_free_all(connect_to);
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after 1xx ones): its status, no headers yet.
            t->headers.clear();
            auto space = line.find(' ');
            t->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
            return line.size();
        }
        auto text = common::trim_ascii(line);
        if (text.empty()) {
            if (t->status >= 200) t->head_done = true;
            return line.size();
        }
        auto colon = text.find(':');
        if (colon != std::string_view::npos)
            t->headers.push_back(Header{std::string(common::trim_ascii(text.substr(0, colon))),
                                        std::string(common::trim_ascii(text.substr(colon + 1)))});
        return line.size();
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        t->head_done = true;
        if (t->held.size() - t->held_offset >= kHeldBytes) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (t->held_offset > 0 && t->held_offset == t->held.size()) {
            t->held.clear();
            t->held_offset = 0;
        }
        t->held.append(data, n);
        return n;
    }

    common::Result<> start(const std::vector<Header>& extra) {
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy) throw std::bad_alloc();
        const ClientOptions& o = *options;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
        if (!o.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, o.user_agent.c_str());
        for (const auto& h : extra)
            request_headers = curl_slist_append(request_headers, fmt::format("{}: {}", h.name, h.value).c_str());
        if (request_headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request_headers);
        if (o.test_network) {
            if (!o.test_network->ca_file.empty()) {
                curl_easy_setopt(easy, CURLOPT_CAINFO, o.test_network->ca_file.c_str());
                curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
            }
            for (const auto& [host, target] : o.test_network->connect_to)
                connect_to = curl_slist_append(connect_to, fmt::format("{}::{}", host, target).c_str());
            if (connect_to) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to);
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) return common::fail("Cannot start the request");
        return {};
    }

    std::string failure_text() const {
        if (error_text[0]) return error_text;
        return curl_easy_strerror(result);
    }

    // Drives the transfer until `ready` holds or it has finished; false when the deadline passed first.
    template <class Ready>
    bool pump(Clock::time_point deadline, Ready ready) {
        while (!ready() && !finished) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
                if (m->msg == CURLMSG_DONE) {
                    finished = true;
                    result = m->data.result;
                }
            }
            if (ready() || finished) break;
            auto now = Clock::now();
            if (now >= deadline) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(left, 1, 1000)), nullptr);
        }
        return true;
    }
};

common::Result<Client> Client::create(ClientOptions options) {
    global_init();
    if (options.max_redirects < 0) options.max_redirects = 0;
    return Client(std::make_shared<const ClientOptions>(std::move(options)));
}

common::Result<Response> Client::request(const std::string& url, const std::vector<Header>& headers) const {
    auto t = std::make_unique<Response::Transfer>();
    t->options = options_;
    t->url = url;
    if (auto r = t->start(headers); !r) return std::unexpected(r.error());
    auto deadline = Clock::now() + options_->request_timeout;
    if (!t->pump(deadline, [&] { return t->head_done; }))
        return common::fail(
            fmt::format("No response from {} within {}", url, detail::duration_text(options_->request_timeout)));
    if (!t->head_done) {
        // The only time limit libcurl keeps itself is the connect timeout, which takes in the TLS handshake.
        if (t->result == CURLE_OPERATION_TIMEDOUT)
            return common::fail(fmt::format("Request to {} failed: could not connect within {}", url,
                                            detail::duration_text(options_->connect_timeout)));
        if (t->result != CURLE_OK) return common::fail(fmt::format("Request to {} failed: {}", url, t->failure_text()));
        return common::fail(fmt::format("Request to {} failed: the connection closed before a response", url));
    }
    return Response(std::move(t));
}

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {
    take_head(transfer_->status, transfer_->url, transfer_->headers, transfer_->options->request_timeout);
}

Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

common::Result<std::size_t> Response::read_by(std::span<char> buffer, Clock::time_point deadline, bool& timed_out) {
    Transfer& t = *transfer_;
    timed_out = false;
    auto take = [&]() -> std::size_t {
        std::size_t n = std::min(buffer.size(), t.held.size() - t.held_offset);
        std::copy_n(t.held.data() + t.held_offset, n, buffer.data());
        t.held_offset += n;
        if (t.held_offset == t.held.size()) {
            t.held.clear();
            t.held_offset = 0;
        }
        return n;
    };
    if (buffer.empty()) return std::size_t{0};
    if (t.held_offset < t.held.size()) return take();
    if (!t.finished) {
        if (t.paused) {
            t.paused = false;
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
        }
        if (!t.pump(deadline, [&] { return t.held_offset < t.held.size(); })) {
            timed_out = true;
            return std::size_t{0};
        }
        if (t.held_offset < t.held.size()) return take();
    }
    if (t.result != CURLE_OK)
        return common::fail(fmt::format("Reading the response from {} failed: {}", t.url, t.failure_text()));
    return std::size_t{0};
}

}  // namespace platform::http
