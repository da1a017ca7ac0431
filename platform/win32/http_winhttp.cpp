// The HTTP client on WinHTTP. One session, connection and request handle per request, in WinHTTP's
// asynchronous mode: every step (connecting with its TLS handshake, the response head, each read of the
// body) is started and then waited for with a deadline of our own; when the deadline comes first the
// request handle is closed, which cancels what is in flight. WinHTTP's own timeouts stay set behind them,
// but a synchronous request could not be bounded so: a handshake that stalls waits there as long as the
// receive timeout allows. WinHTTP verifies TLS against the system's certificate store; it never follows a
// redirect itself (the shared redirect loop does, asking the caller's rule about every location).
#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "../src/http_client.hpp"
#include "common/text.hpp"
#include "errors.hpp"
#include "platform/fs.hpp"
#include "platform/http.hpp"
#include "wide.hpp"

namespace platform::http {

namespace {

// WinHTTP reports some timeouts with the socket layer's code (WSAETIMEDOUT) rather than its own.
constexpr DWORD kSocketTimeout = 10060;

// Owns one WinHTTP handle and closes it when dropped or when another is assigned. Copying is ruled
// out because two owners would close the same handle twice.
class Handle {
public:
    Handle() = default;
    explicit Handle(HINTERNET h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_) WinHttpCloseHandle(h_);
    }
    // Takes ownership of the new handle and closes the old one first. Assigning the null that a
    // failed WinHTTP call returns simply leaves the object empty, which the callers test right
    // afterwards.
    Handle& operator=(HINTERNET h) {
        if (h_) WinHttpCloseHandle(h_);
        h_ = h;
        return *this;
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_ = nullptr;
};

bool is_timeout(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == kSocketTimeout; }

// Brings a duration into the range WinHttpSetTimeouts accepts, whose parameters are signed ints:
// 30 s becomes 30000, a zero or negative duration becomes 1, and anything above INT_MAX is cut to
// INT_MAX.
DWORD milliseconds(std::chrono::milliseconds d) {
    // 0 would mean "no limit" to WinHTTP.
    return static_cast<DWORD>(std::clamp<long long>(d.count(), 1, INT_MAX));
}

// What the secure-failure notice's flags say went wrong with the server's certificate.
std::string secure_failure_text(DWORD flags, const std::string& host) {
    // One notice can carry several flags at once, so the causes are gathered and then joined with
    // "; ". An unknown authority together with a wrong name gives both sentences in the order of
    // the tests below.
    std::vector<std::string> causes;
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
        causes.emplace_back("the server's certificate was issued by an unknown certificate authority");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID)
        causes.push_back(fmt::format("the server's certificate is not valid for {}", host));
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
        causes.emplace_back("the server's certificate has expired or is not yet valid");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED)
        causes.emplace_back("the server's certificate has been revoked");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)
        causes.emplace_back("the revocation of the server's certificate could not be checked");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE)
        causes.emplace_back("the server's certificate is not meant for a server");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) causes.emplace_back("the server's certificate is invalid");
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR) causes.emplace_back("the TLS handshake failed");
    // Reached with flags of 0, as when no notice came in, or with flags that none of the tests
    // above knows.
    if (causes.empty()) return "the server's certificate was not accepted";
    std::string out;
    for (const auto& c : causes) out += (out.empty() ? "" : "; ") + c;
    return out;
}

// The program's own words for the WinHTTP errors a request meets, the system's message for the rest.
std::string winhttp_text(DWORD code, DWORD secure_flags, const std::string& host) {
    std::string text;
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
        case kSocketTimeout: text = "the operation timed out"; break;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: text = fmt::format("could not resolve the host name {}", host); break;
        case ERROR_WINHTTP_CANNOT_CONNECT: text = fmt::format("could not connect to {}", host); break;
        case ERROR_WINHTTP_CONNECTION_ERROR: text = "the connection was reset or closed"; break;
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: text = "the server's response could not be understood"; break;
        case ERROR_WINHTTP_HEADER_COUNT_EXCEEDED:
        case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: text = "the server's response head is too large"; break;
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: text = "the location is not a valid URL"; break;
        case ERROR_WINHTTP_OPERATION_CANCELLED: text = "the request was cancelled"; break;
        case ERROR_WINHTTP_SECURE_FAILURE: text = secure_failure_text(secure_flags, host); break;
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
            text = "the TLS handshake failed or the server's certificate was refused";
            break;
        case ERROR_WINHTTP_SECURE_INVALID_CA:
            text = "the server's certificate was issued by an unknown certificate authority";
            break;
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            text = fmt::format("the server's certificate is not valid for {}", host);
            break;
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
            text = "the server's certificate has expired or is not yet valid";
            break;
        case ERROR_WINHTTP_SECURE_CERT_REVOKED: text = "the server's certificate has been revoked"; break;
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
            text = "the revocation of the server's certificate could not be checked";
            break;
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: text = "the server's certificate is not meant for a server"; break;
        case ERROR_WINHTTP_SECURE_INVALID_CERT: text = "the server's certificate is invalid"; break;
        case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: text = "the server asks for a client certificate"; break;
        default: text = win32::win32_message(code); break;
    }
    return fmt::format("{} (os error {})", text, code);
}

// "address:port" of the test network: an IPv4 address, a host name or a bracketed IPv6 address.
bool split_target(const std::string& target, std::wstring& address, INTERNET_PORT& port) {
    // The last colon separates the port, because an IPv6 address has colons of its own:
    // "[::1]:8443" splits into "[::1]" and "8443", and the brackets then come off. A missing
    // colon, an empty host or an empty port is refused.
    auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) return false;
    std::string host = target.substr(0, colon);
    if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    unsigned long n = 0;
    for (char c : target.substr(colon + 1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned long>(c - '0');
        // Testing after each digit keeps n small, so a long run of digits can't overflow it:
        // "70000" is refused at its fifth digit.
        if (n > 65535) return false;
    }
    if (n == 0 || host.empty()) return false;
    auto wide = win32::to_wide(host);
    if (!wide) return false;
    // The outputs are written only after every test has passed, so a refused target leaves the
    // caller's address and port as they were.
    address = std::move(*wide);
    port = static_cast<INTERNET_PORT>(n);
    return true;
}

// Certificates of a PEM (or DER) file in a memory store.
common::Result<HCERTSTORE> load_authorities(const std::string& file) {
    auto text = platform::read_file(file);
    if (!text) return std::unexpected(text.error());
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    if (!store) return common::fail(win32::last_error());
    int count = 0;
    constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view end = "-----END CERTIFICATE-----";
    // The search resumes one character past the marker just found, so a skipped block doesn't stop
    // the walk. A block without an end marker does, as nothing complete can follow from it.
    for (std::size_t at = text->find(begin); at != std::string::npos; at = text->find(begin, at + 1)) {
        auto stop = text->find(end, at);
        if (stop == std::string::npos) break;
        const std::string block = text->substr(at, stop + end.size() - at);
        DWORD size = 0;
        // The first call only asks for the decoded size, the second fills the buffer.
        // CRYPT_STRING_BASE64HEADER expects the BEGIN and END lines, which is why the block
        // includes both markers.
        if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                  der.data(), &size, nullptr, nullptr))
            continue;
        if (CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                             nullptr))
            ++count;
    }
    // The whole file is tried as one DER certificate only if it has no PEM marker at all; a PEM
    // file whose blocks all failed goes on to the error below.
    if (count == 0 && text->find(begin) == std::string::npos &&
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(text->data()),
                                         static_cast<DWORD>(text->size()), CERT_STORE_ADD_ALWAYS, nullptr))
        ++count;
    if (count == 0) {
        CertCloseStore(store, 0);
        return common::fail(fmt::format("{} holds no certificate", file));
    }
    return store;
}

// For the test network only, where WinHTTP was told to let the certificate's authority or name pass
// (because the authorities are those of a file, or because the connection goes to another address than the
// location's host): the server's certificate must chain to one of the file's authorities (else to one the
// system trusts) and be valid for the location's host.
common::Result<> check_server_certificate(HINTERNET request, const std::wstring& host, const std::string& host_text,
                                          const std::string& ca_file) {
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof(cert);
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
        return common::fail("the server's certificate could not be read");

    HCERTSTORE authorities = nullptr;
    HCERTSTORE collection = nullptr;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // Holds references, not values, so it also frees what is assigned further down, whichever
    // return is taken. The chain goes first and the certificate last, since the certificate's own
    // store may have served to build the chain. The return above it needs no cleanup on a failed
    // query, as nothing is held yet.
    struct Cleanup {
        PCCERT_CONTEXT& cert;
        HCERTSTORE& authorities;
        HCERTSTORE& collection;
        PCCERT_CHAIN_CONTEXT& chain;
        ~Cleanup() {
            if (chain) CertFreeCertificateChain(chain);
            if (collection) CertCloseStore(collection, 0);
            if (authorities) CertCloseStore(authorities, 0);
            CertFreeCertificateContext(cert);
        }
    } cleanup{cert, authorities, collection, chain};

    const bool own_authorities = !ca_file.empty();
    // This store belongs to the certificate context and goes away with it, so it isn't closed
    // separately.
    HCERTSTORE extra = cert->hCertStore;  // the intermediates the server sent
    if (own_authorities) {
        auto loaded = load_authorities(ca_file);
        if (!loaded)
            return common::fail(
                fmt::format("the certificate authority file could not be read: {}", loaded.error().text()));
        authorities = *loaded;
        // CertGetCertificateChain takes one additional store, so the file's authorities and the
        // server's intermediates are put together in a collection. The collection only refers to
        // its members; each store is still closed by its own owner.
        collection = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
        if (!collection || !CertAddStoreToCollection(collection, authorities, 0, 0) ||
            !CertAddStoreToCollection(collection, cert->hCertStore, 0, 0))
            return common::fail(win32::last_error());
        extra = collection;
    }

    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof(para);
    // Asks for a chain whose certificates may be used for server authentication. A certificate
    // issued for another purpose then shows up as CERT_TRUST_IS_NOT_VALID_FOR_USAGE in the trust
    // status.
    LPSTR server_auth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = server_auth;
    // Success here means only that a chain was put together. Whether it deserves trust is in its
    // TrustStatus, which the steps below evaluate.
    if (!CertGetCertificateChain(nullptr, cert, nullptr, extra, &para, 0, nullptr, &chain) || !chain)
        return common::fail(
            fmt::format("the server's certificate chain could not be built: {}", win32::last_error().text()));

    DWORD errors = chain->TrustStatus.dwErrorStatus;
    if (own_authorities) {
        // The file's authorities stand in for the system's: a chain ending at one of them is trusted, and
        // only such a chain.
        errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
        bool from_file = false;
        // The last element of the first simple chain is its root end: for server, intermediate and
        // root, cElement is 3 and the root is element 2. It must be found in the file's own store.
        // A chain ending at a root that only the system trusts is therefore refused.
        if (chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
            const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
            PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
            PCCERT_CONTEXT found =
                CertFindCertificateInStore(authorities, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
            if (found) {
                from_file = true;
                CertFreeCertificateContext(found);
            }
        }
        // Reuses the partial-chain bit so that the test below reports an unknown authority. A
        // partial-chain bit set by Windows is not cleared either, so an incomplete chain fails
        // even if its last certificate is in the file.
        if (!from_file) errors |= CERT_TRUST_IS_PARTIAL_CHAIN;
    }
    // The tests run in a fixed order and the first match decides the message: a certificate that
    // is both expired and from an unknown authority is reported as expired. Bits without words of
    // their own end in the hexadecimal message.
    if (errors & CERT_TRUST_IS_NOT_TIME_VALID)
        return common::fail("the server's certificate has expired or is not yet valid");
    if (errors & CERT_TRUST_IS_REVOKED) return common::fail("the server's certificate has been revoked");
    if (errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
        return common::fail("the server's certificate is not meant for a server");
    if (errors & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT))
        return common::fail("the server's certificate was issued by an unknown certificate authority");
    if (errors != 0)
        return common::fail(fmt::format("the server's certificate is invalid (trust status 0x{:x})", errors));

    HTTPSPolicyCallbackData ssl{};
    ssl.cbStruct = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // The policy looks at the chain itself, where the untrusted-root bit is still set, because
    // only the local copy in errors was changed. Without this flag a chain to one of the file's
    // authorities would be refused here after passing above.
    ssl.fdwChecks = own_authorities ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    // The return value says whether the check could be made; the verdict is in status.dwError.
    // Both have to be looked at.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
        return common::fail(
            fmt::format("the server's certificate could not be checked: {}", win32::last_error().text()));
    if (status.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH))
        return common::fail(fmt::format("the server's certificate is not valid for {}", host_text));
    if (status.dwError != 0)
        return common::fail(fmt::format("the server's certificate was refused (0x{:08x})", status.dwError));
    return {};
}

// What WinHTTP's notices say of the step in flight. It is the request handle's context and belongs to it:
// the handle's closing notice, the last one WinHTTP sends for it, frees it, so a notice that arrives after
// its step was abandoned at the deadline still finds it. Reads land in `buffer` for the same reason.
struct Pending {
    HANDLE done = nullptr;    // manual reset: set when the step in flight has completed or failed
    DWORD error = 0;          // the failed step's error, 0 when it completed
    DWORD bytes = 0;          // what a query for data or a read reports
    DWORD secure_flags = 0;   // what the last secure-failure notice said
    std::vector<char> buffer;
    ~Pending() {
        if (done) CloseHandle(done);
    }
};

constexpr DWORD kNotices = WINHTTP_CALLBACK_FLAG_SENDREQUEST_COMPLETE | WINHTTP_CALLBACK_FLAG_HEADERS_AVAILABLE |
                           WINHTTP_CALLBACK_FLAG_DATA_AVAILABLE | WINHTTP_CALLBACK_FLAG_READ_COMPLETE |
                           WINHTTP_CALLBACK_FLAG_REQUEST_ERROR | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                           WINHTTP_CALLBACK_FLAG_HANDLES;

// Runs on WinHTTP's threads, or on the caller's inside the call that started a step.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* p = reinterpret_cast<Pending*>(context);
    if (!p) return;
    auto finish = [&](DWORD error, DWORD bytes) {
        p->error = error;
        p->bytes = bytes;
        SetEvent(p->done);
    };
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
            if (info && length >= sizeof(DWORD)) std::memcpy(&p->secure_flags, info, sizeof(DWORD));
            break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: finish(0, 0); break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: {
            DWORD available = 0;
            if (info && length >= sizeof(DWORD)) std::memcpy(&available, info, sizeof(DWORD));
            finish(0, available);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: finish(0, length); break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            WINHTTP_ASYNC_RESULT result{};
            if (info && length >= sizeof(result)) std::memcpy(&result, info, sizeof(result));
            finish(result.dwError ? result.dwError : ERROR_WINHTTP_INTERNAL_ERROR, 0);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: delete p; break;
        default: break;
    }
}

}  // namespace

struct Response::Transfer {
    std::shared_ptr<const ClientOptions> options;
    std::string url;
    std::string host;  // the location's host, UTF-8
    Handle session;
    Handle connection;
    HINTERNET request = nullptr;  // closed by close_request, before the connection and the session
    Pending* pending = nullptr;   // the request's, until it is closed
    bool pending_is_the_requests = false;  // its closing notice frees `pending`
    DWORD secure_flags = 0;       // what the last secure-failure notice said

    int status = 0;
    std::vector<Header> headers;
    std::optional<std::uint64_t> expected;  // the announced body length, when a body follows
    std::uint64_t received = 0;
    bool finished = false;
    std::optional<common::Error> failure;  // a read error, given again to every later read

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { close_request(); }

    // Closing the request cancels the step in flight; `pending` is WinHTTP's to free from then on.
    void close_request() {
        if (request) WinHttpCloseHandle(request);
        if (!pending_is_the_requests) delete pending;
        request = nullptr;
        pending = nullptr;
        pending_is_the_requests = false;
    }

    // Before a step is started.
    void arm() { ResetEvent(pending->done); }
    // Waits for the step just started (by a call that returned TRUE). Returns the step's error (0 when it
    // completed), or nullopt when the deadline came first: the request is then closed.
    std::optional<DWORD> await(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const DWORD wait_ms = left.count() <= 0 ? 0 : milliseconds(left);
            const DWORD waited = WaitForSingleObject(pending->done, wait_ms);
            if (waited == WAIT_OBJECT_0) {
                secure_flags = pending->secure_flags;
                return pending->error;
            }
            if (waited != WAIT_TIMEOUT || left.count() <= 0 || std::chrono::steady_clock::now() >= deadline) {
                close_request();
                return std::nullopt;
            }
        }
    }

    // Taking the code as an argument means GetLastError() is read at the call, before any
    // formatting could change it.
    common::Error request_failure(DWORD code) const {
        return common::make_error(fmt::format("Request to {} failed: {}", url, winhttp_text(code, secure_flags, host)));
    }

    common::Result<> start(const std::vector<Header>& extra);
    common::Result<std::size_t> read_failure(DWORD code);
};

common::Result<> Response::Transfer::start(const std::vector<Header>& extra) {
    const ClientOptions& o = *options;
    // A query or fragment right after the host ("https://host?q") asks for the path "/"; WinHttpCrackUrl is
    // not relied on to see that.
    std::string cracked = url;
    if (auto scheme_end = cracked.find("://"); scheme_end != std::string::npos) {
        auto after_host = cracked.find_first_of("/?#", scheme_end + 3);
        if (after_host != std::string::npos && cracked[after_host] != '/') cracked.insert(after_host, "/");
    }
    auto wide_url = win32::to_wide(cracked);
    if (!wide_url) return common::fail(fmt::format("Request to {} failed: {}", url, wide_url.error().text()));

    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url->c_str(), static_cast<DWORD>(wide_url->size()), 0, &parts))
        return common::fail(request_failure(GetLastError()));
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!secure && parts.nScheme != INTERNET_SCHEME_HTTP)
        return common::fail(fmt::format("Unsupported location {}", url));
    const std::wstring wide_host(parts.lpszHostName, parts.dwHostNameLength);
    host = win32::from_wide(wide_host);
    if (wide_host.empty()) return common::fail(request_failure(ERROR_WINHTTP_INVALID_URL));
    // The path and query as they stand (they follow each other in the location); a fragment is not sent.
    const wchar_t* target = parts.lpszUrlPath ? parts.lpszUrlPath : parts.lpszExtraInfo;
    std::wstring object = target ? std::wstring(target, parts.dwUrlPathLength + parts.dwExtraInfoLength) : L"";
    if (auto hash = object.find(L'#'); hash != std::wstring::npos) object.erase(hash);
    if (object.empty() || object.front() != L'/') object.insert(object.begin(), L'/');

    // The test network may send this host name to another address.
    std::wstring connect_host = wide_host;
    INTERNET_PORT connect_port = parts.nPort;
    bool mapped = false;
    std::string ca_file;
    if (o.test_network) {
        ca_file = o.test_network->ca_file;
        for (const auto& [name, target] : o.test_network->connect_to) {
            if (!common::iequals_ascii(name, host)) continue;
            if (!split_target(target, connect_host, connect_port))
                return common::fail(fmt::format("Request to {} failed: {} is not an address:port", url, target));
            mapped = true;
            break;
        }
    }
    const bool check_ourselves = secure && (mapped || !ca_file.empty());

    std::wstring agent;
    if (!o.user_agent.empty()) {
        auto w = win32::to_wide(o.user_agent);
        if (!w) return common::fail(fmt::format("Request to {} failed: {}", url, w.error().text()));
        agent = std::move(*w);
    }
    const wchar_t* agent_arg = agent.empty() ? nullptr : agent.c_str();
    if (o.test_network) {
        session = WinHttpOpen(agent_arg, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                              WINHTTP_FLAG_ASYNC);
    } else {
        // The system's proxy settings (Windows 8.1 and later), else those of WinHTTP's own configuration.
        session = WinHttpOpen(agent_arg, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session)
            session = WinHttpOpen(agent_arg, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    }
    if (!session) return common::fail(request_failure(GetLastError()));

    // WinHTTP's own limits, behind the deadlines each step is waited for with.
    const DWORD connect_ms = milliseconds(o.connect_timeout);
    const DWORD wait_ms = milliseconds(o.request_timeout);
    if (!WinHttpSetTimeouts(session.get(), static_cast<int>(connect_ms), static_cast<int>(connect_ms),
                            static_cast<int>(wait_ms), static_cast<int>(wait_ms)))
        return common::fail(request_failure(GetLastError()));
    DWORD head_ms = wait_ms;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_ms, sizeof(head_ms));
    // TLS 1.2 or later (TLS 1.3 where the system has it).
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
    }

    connection = WinHttpConnect(session.get(), connect_host.c_str(), connect_port, 0);
    if (!connection) return common::fail(request_failure(GetLastError()));
    request = WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) return common::fail(request_failure(GetLastError()));
    pending = new Pending;
    pending->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending->done) return common::fail(request_failure(GetLastError()));
    auto context = reinterpret_cast<DWORD_PTR>(pending);
    if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)))
        return common::fail(request_failure(GetLastError()));
    if (WinHttpSetStatusCallback(request, &on_status, kNotices, 0) == WINHTTP_INVALID_STATUS_CALLBACK)
        return common::fail(request_failure(GetLastError()));
    pending_is_the_requests = true;

    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof(redirects));
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof(disabled)))
        return common::fail(request_failure(GetLastError()));
    if (check_ourselves) {
        DWORD flags = 0;
        if (mapped) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
        if (!ca_file.empty()) flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags)))
            return common::fail(request_failure(GetLastError()));
    }

    auto add_header = [&](const std::string& line) -> common::Result<> {
        auto w = win32::to_wide(line);
        if (!w) return common::fail(fmt::format("Request to {} failed: {}", url, w.error().text()));
        if (!WinHttpAddRequestHeaders(request, w->c_str(), static_cast<DWORD>(w->size()),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return common::fail(request_failure(GetLastError()));
        return {};
    };
    if (mapped) {
        // The location's own host (and port), not the address the connection goes to.
        const bool default_port = parts.nPort == (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
        const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        if (auto r = add_header(default_port ? fmt::format("Host: {}", name)
                                             : fmt::format("Host: {}:{}", name, parts.nPort));
            !r)
            return r;
    }
    for (const auto& h : extra)
        if (auto r = add_header(fmt::format("{}: {}", h.name, h.value)); !r) return r;

    // Connecting takes in the TLS handshake and sending the request, as the Linux client's connect timeout does.
    auto connect_failed = [&] {
        return common::fail(fmt::format("Request to {} failed: could not connect within {}", url,
                                        detail::duration_text(o.connect_timeout)));
    };
    arm();
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, context))
        return common::fail(request_failure(GetLastError()));
    auto sent = await(std::chrono::steady_clock::now() + o.connect_timeout);
    if (!sent || is_timeout(*sent)) return connect_failed();
    if (*sent != 0) return common::fail(request_failure(*sent));
    if (check_ourselves) {
        if (auto r = check_server_certificate(request, wide_host, host, ca_file); !r)
            return common::fail(fmt::format("Request to {} failed: {}", url, r.error().text()));
    }
    auto no_response = [&] {
        return common::fail(
            fmt::format("No response from {} within {}", url, detail::duration_text(o.request_timeout)));
    };
    arm();
    if (!WinHttpReceiveResponse(request, nullptr)) {
        const DWORD code = GetLastError();
        if (is_timeout(code)) return no_response();
        return common::fail(request_failure(code));
    }
    auto answered = await(std::chrono::steady_clock::now() + o.request_timeout);
    if (!answered || is_timeout(*answered)) return no_response();
    if (*answered != 0) return common::fail(request_failure(*answered));

    DWORD code = 0;
    DWORD code_size = sizeof(code);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &code_size, WINHTTP_NO_HEADER_INDEX))
        return common::fail(request_failure(GetLastError()));
    status = static_cast<int>(code);

    DWORD bytes = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return common::fail(request_failure(GetLastError()));
    std::wstring raw(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
        return common::fail(request_failure(GetLastError()));
    raw.resize(bytes / sizeof(wchar_t));
    const std::string head = win32::from_wide(raw);
    bool status_line = true;
    for (auto line : common::split(head, '\n')) {
        auto text = common::trim_ascii(line);
        if (status_line) {
            // "HTTP/1.1 200 OK"
            status_line = false;
            continue;
        }
        if (text.empty()) continue;
        auto colon = text.find(':');
        if (colon != std::string_view::npos)
            headers.push_back(Header{std::string(common::trim_ascii(text.substr(0, colon))),
                                     std::string(common::trim_ascii(text.substr(colon + 1)))});
    }
    return {};
}

common::Result<std::size_t> Response::Transfer::read_failure(DWORD code) {
    failure = common::make_error(
        fmt::format("Reading the response from {} failed: {}", url, winhttp_text(code, secure_flags, host)));
    return common::fail(*failure);
}

common::Result<Client> Client::create(ClientOptions options) {
    // A negative limit counts as no redirects. After this the options are const and shared, so
    // each transfer keeps them alive even if the client is gone before its response.
    if (options.max_redirects < 0) options.max_redirects = 0;
    return Client(std::make_shared<const ClientOptions>(std::move(options)));
}

// Makes one request and returns once the head has arrived; the body is still unread. The options
// and the url are set before start() because it uses both from its first lines. On failure the
// transfer is dropped here, which closes its handles.
common::Result<Response> Client::request(const std::string& url, const std::vector<Header>& headers) const {
    auto t = std::make_unique<Response::Transfer>();
    t->options = options_;
    t->url = url;
    if (auto r = t->start(headers); !r) return std::unexpected(r.error());
    return Response(std::move(t));
}

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {
    take_head(transfer_->status, transfer_->url, transfer_->headers, transfer_->options->request_timeout);
    // Responses that never carry a body, whatever length they announce.
    const bool bodyless = status_ < 200 || status_ == 204 || status_ == 304;
    if (!bodyless) transfer_->expected = content_length_;
}

// Defined here and not in the class because destroying the unique_ptr needs the complete Transfer.
// A moved-from Response holds no transfer, so read() must not be called on it.
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

common::Result<std::size_t> Response::read_by(std::span<char> buffer, std::chrono::steady_clock::time_point deadline,
                                              bool& timed_out) {
    Transfer& t = *transfer_;
    timed_out = false;
    if (buffer.empty()) return std::size_t{0};
    if (t.failure) return common::fail(*t.failure);
    if (t.finished) return std::size_t{0};
    if (std::chrono::steady_clock::now() >= deadline) {
        timed_out = true;
        return std::size_t{0};
    }
    // A step the deadline ends is cancelled with the request: nothing more can be read after it.
    auto stalled = [&]() -> common::Result<std::size_t> {
        t.failure =
            common::make_error(fmt::format("Reading the response from {} failed: it stalled and was given up", t.url));
        timed_out = true;
        return std::size_t{0};
    };
    auto failed = [&](DWORD code) -> common::Result<std::size_t> {
        if (!is_timeout(code)) return t.read_failure(code);
        t.close_request();
        return stalled();
    };
    t.arm();
    if (!WinHttpQueryDataAvailable(t.request, nullptr)) return failed(GetLastError());
    auto queried = t.await(deadline);
    if (!queried) return stalled();
    if (*queried != 0) return failed(*queried);
    DWORD got = 0;
    if (const DWORD available = t.pending->bytes; available > 0) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>({buffer.size(), available, 1u << 30}));
        t.pending->buffer.resize(want);
        t.arm();
        if (!WinHttpReadData(t.request, t.pending->buffer.data(), want, nullptr)) return failed(GetLastError());
        auto read = t.await(deadline);
        if (!read) return stalled();
        if (*read != 0) return failed(*read);
        got = std::min(t.pending->bytes, want);
        std::memcpy(buffer.data(), t.pending->buffer.data(), got);
    }
    if (got == 0) {
        t.finished = true;
        if (t.expected && t.received < *t.expected) {
            // In the words the Linux client reports it with.
            t.failure = common::make_error(
                fmt::format("Reading the response from {} failed: transfer closed with {} bytes remaining to read",
                            t.url, *t.expected - t.received));
            return common::fail(*t.failure);
        }
        return std::size_t{0};
    }
    t.received += got;
    return std::size_t{got};
}

}  // namespace platform::http
