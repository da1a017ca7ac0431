// SHA-256 through the system's cryptography API (CNG).
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <new>

#include "platform/sha256.hpp"

namespace platform {

namespace {

// The SHA-256 provider, opened once for the life of the process (CNG handles are thread-safe).
BCRYPT_ALG_HANDLE provider() {
    // The initializer runs once even when several threads arrive together. A failed open is kept
    // as null, so later calls throw as well instead of trying again.
    static const BCRYPT_ALG_HANDLE handle = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? h : nullptr;
    }();
    if (!handle) throw std::bad_alloc();
    return handle;
}

constexpr ULONG kDigestSize = 32;

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash) BCryptDestroyHash(hash);
    }
    // Replaces any current hash object with a fresh one. The handle is cleared before the create
    // call, so a throw leaves nothing for the destructor to destroy a second time.
    void start() {
        if (hash) BCryptDestroyHash(hash);
        hash = nullptr;
        if (!BCRYPT_SUCCESS(BCryptCreateHash(provider(), &hash, nullptr, 0, nullptr, 0, 0))) {
            hash = nullptr;
            throw std::bad_alloc();
        }
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->start(); }

// Defaulted here, where State is complete, because destroying the owned State needs its full
// definition.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
    // The API takes at most a ULONG's worth at a time.
    while (!bytes.empty()) {
        // The cap of 1 GiB fits a ULONG, so 2.5 GiB goes in as 1, 1 and 0.5.
        const auto n = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, data, n, 0))) throw std::bad_alloc();
        bytes.remove_prefix(n);
    }
}

std::string Sha256::hex_digest() {
    UCHAR digest[kDigestSize];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, kDigestSize, 0))) throw std::bad_alloc();
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(kDigestSize * 2);
    for (UCHAR b : digest) {
        // High nibble first: 0xa7 gives "a7".
        out += hex[b >> 4];
        out += hex[b & 0x0f];
    }
    // A finished CNG hash object takes no more data, so a new one is made for the next message.
    state_->start();
    return out;
}

}  // namespace platform
