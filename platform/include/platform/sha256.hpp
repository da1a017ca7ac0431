#pragma once
// SHA-256, written as 64 lower-case hexadecimal digits. The system's cryptography library computes it
// (OpenSSL's libcrypto on Linux, CNG on Windows).

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::string_view bytes);
    // The digest of everything fed so far; the hash starts afresh afterwards.
    std::string hex_digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace platform
