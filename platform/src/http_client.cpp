// The portable half of the HTTP client: the redirect loop, redirect locations and the response head.
// The system's half (Client::create, Client::request, Response's reading) sends one request at a time.
#include "http_client.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "common/text.hpp"
#include "platform/http.hpp"

namespace platform::http {

namespace detail {

std::string duration_text(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0) {
        auto s = d.count() / 1000;
        return fmt::format("{} second{}", s, s == 1 ? "" : "s");
    }
    return fmt::format("{} ms", d.count());
}

namespace {

struct UrlParts {
    std::string scheme;  // without ':'
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'
};

bool is_scheme_char(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Splits a URL or relative reference into its five components.
UrlParts split_url(std::string_view s) {
    UrlParts u;
    if (auto colon = s.find(':'); colon != std::string_view::npos && colon > 0) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon && scheme; ++i) scheme = is_scheme_char(s[i], i == 0);
        if (scheme) {
            u.scheme = common::ascii_lower(s.substr(0, colon));
            s.remove_prefix(colon + 1);
        }
    }
    if (auto hash = s.find('#'); hash != std::string_view::npos) {
        u.fragment = std::string(s.substr(hash + 1));
        s = s.substr(0, hash);
    }
    if (auto q = s.find('?'); q != std::string_view::npos) {
        u.query = std::string(s.substr(q + 1));
        s = s.substr(0, q);
    }
    if (s.starts_with("//")) {
        s.remove_prefix(2);
        auto slash = s.find('/');
        u.authority = std::string(s.substr(0, slash));
        s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    }
    u.path = std::string(s);
    return u;
}

// Removes "." and ".." segments from a path.
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) in.remove_prefix(3);
        else if (in.starts_with("./")) in.remove_prefix(2);
        else if (in.starts_with("/./")) in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            auto last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") in = {};
        else {
            auto next = in.find('/', in.front() == '/' ? 1 : 0);
            out.append(in.substr(0, next));
            in = next == std::string_view::npos ? std::string_view() : in.substr(next);
        }
    }
    return out;
}

std::string join_url(const UrlParts& u) {
    std::string out = u.scheme + ":";
    if (u.authority) out += "//" + *u.authority;
    out += u.path;
    if (u.query) out += "?" + *u.query;
    if (u.fragment) out += "#" + *u.fragment;
    return out;
}

}  // namespace

common::Result<std::string> resolve_location(const std::string& base, const std::string& location) {
    auto invalid = [&] { return common::fail(fmt::format("{} redirected to an invalid location {}", base, location)); };
    for (unsigned char c : location)
        if (c <= 0x20 || c == 0x7F) return invalid();
    const UrlParts b = split_url(base);
    const UrlParts r = split_url(location);
    UrlParts t;
    if (!r.scheme.empty()) {
        t = r;
        t.path = remove_dot_segments(r.path);
    } else {
        t.scheme = b.scheme;
        t.fragment = r.fragment;
        if (r.authority) {
            t.authority = r.authority;
            t.path = remove_dot_segments(r.path);
            t.query = r.query;
        } else {
            t.authority = b.authority;
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                if (r.path.front() == '/') t.path = remove_dot_segments(r.path);
                else {
                    std::string merged;
                    if (b.authority && b.path.empty()) merged = "/" + r.path;
                    else {
                        auto slash = b.path.rfind('/');
                        merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
                    }
                    t.path = remove_dot_segments(merged);
                }
                t.query = r.query;
            }
        }
    }
    if (t.scheme.empty() || !t.authority || t.authority->empty()) return invalid();
    if (t.path.empty()) t.path = "/";
    return join_url(t);
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool has_http_scheme(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    auto scheme = std::string_view(url).substr(0, colon);
    return common::iequals_ascii(scheme, "https") || common::iequals_ascii(scheme, "http");
}

}  // namespace detail

common::Result<Response> Client::get(const std::string& first_url, const std::vector<Header>& headers) const {
    std::string url = first_url;
    for (int redirects = 0;; ++redirects) {
        if (!detail::has_http_scheme(url)) return common::fail(fmt::format("Unsupported location {}", url));
        if (options_->allow_target) {
            if (auto r = options_->allow_target(url); !r) return std::unexpected(r.error());
        }
        auto response = request(url, headers);
        if (!response) return response;
        if (detail::is_redirect(response->status())) {
            if (auto location = response->header("Location")) {
                if (redirects >= options_->max_redirects)
                    return common::fail(
                        fmt::format("Too many redirects (more than {}) from {}", options_->max_redirects, first_url));
                auto next = detail::resolve_location(url, *location);
                if (!next) return std::unexpected(next.error());
                url = std::move(*next);
                continue;
            }
        }
        return response;
    }
}

void Response::take_head(int status, std::string url, std::vector<Header> headers, std::chrono::milliseconds timeout) {
    request_timeout_ = timeout;
    status_ = status;
    url_ = std::move(url);
    headers_ = std::move(headers);
    content_length_.reset();
    for (const auto& h : headers_) {
        if (!common::iequals_ascii(h.name, "Content-Length")) continue;
        const std::string& v = h.value;
        if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos) continue;
        content_length_ = std::stoull(v);
    }
    for (const auto& h : headers_) {
        // A chunked body announces no length, whatever else was sent.
        if (common::iequals_ascii(h.name, "Transfer-Encoding") &&
            common::ascii_lower(h.value).find("chunked") != std::string::npos)
            content_length_.reset();
    }
}

common::Result<std::size_t> Response::read(std::span<char> buffer) {
    bool timed_out = false;
    auto n = read_by(buffer, std::chrono::steady_clock::now() + request_timeout_, timed_out);
    if (n && timed_out)
        return common::fail(fmt::format("The response from {} stalled for more than {}", url_,
                                        detail::duration_text(request_timeout_)));
    return n;
}

common::Result<std::string> Response::read_all(std::chrono::milliseconds limit, std::uint64_t cap) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::string text;
    std::vector<char> buffer(65536);
    for (;;) {
        // Each read waits no longer than a read may, and never past the end of the whole.
        const auto now = Clock::now();
        bool timed_out = now >= deadline;
        // Which bound this read waits for, decided before it: a system's wait may end a little early, so
        // the clock after it cannot tell.
        const bool whole_bounds_it = deadline <= now + request_timeout_;
        std::size_t n = 0;
        if (!timed_out) {
            auto got = read_by(buffer, std::min(deadline, now + request_timeout_), timed_out);
            if (!got) return std::unexpected(std::move(got.error()));
            n = *got;
        }
        if (timed_out) {
            if (whole_bounds_it)
                return common::fail(fmt::format("The response from {} did not arrive whole within {}", url_,
                                                detail::duration_text(limit)));
            return common::fail(fmt::format("The response from {} stalled for more than {}", url_,
                                            detail::duration_text(request_timeout_)));
        }
        if (n == 0) return text;
        if (n > cap - std::min<std::uint64_t>(cap, text.size()))
            return common::fail(fmt::format("The response from {} is larger than {} bytes", url_, cap));
        text.append(buffer.data(), n);
    }
}

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& h : headers_)
        if (common::iequals_ascii(h.name, name)) return h.value;
    return std::nullopt;
}

common::Result<> Response::error_for_status() const {
    if (status_ >= 400 && status_ <= 599)
        return common::fail(fmt::format("HTTP status {} for {}", status_line(status_), url_));
    return {};
}

}  // namespace platform::http
