#include "common/sha256.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <bcrypt.h>

#include <limits>
#include <stdexcept>

namespace kes::platform {

namespace {
bool ok(NTSTATUS status) {
    return status >= 0;
}
} // namespace

struct Sha256::Impl {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    Impl() {
        if (!ok(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            throw std::runtime_error("SHA-256 provider unavailable");
        start();
    }
    ~Impl() {
        if (hash)
            BCryptDestroyHash(hash);
        if (alg)
            BCryptCloseAlgorithmProvider(alg, 0);
    }
    void start() {
        if (hash) {
            BCryptDestroyHash(hash);
            hash = nullptr;
        }
        // The system allocates the hash object itself (null buffer), supported since Windows 7.
        if (!ok(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0)))
            throw std::runtime_error("SHA-256 init failed");
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // BCryptHashData takes a ULONG length: feed larger buffers in slices.
        const ULONG slice = size > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max()
                                                                     : static_cast<ULONG>(size);
        if (!ok(BCryptHashData(impl_->hash, bytes, slice, 0)))
            throw std::runtime_error("SHA-256 update failed");
        bytes += slice;
        size -= slice;
    }
}

std::string Sha256::final() {
    unsigned char out[32];
    if (!ok(BCryptFinishHash(impl_->hash, out, sizeof out, 0)))
        throw std::runtime_error("SHA-256 final failed");
    impl_->start();
    return detail::lowerHex(out, sizeof out);
}

} // namespace kes::platform
