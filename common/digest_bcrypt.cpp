#include "common/digest.h"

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

struct Digest::Impl {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG length;

    explicit Impl(Algorithm algorithm) : length(algorithm == Algorithm::md5 ? 16 : 32) {
        const wchar_t* name = algorithm == Algorithm::md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
        if (!ok(BCryptOpenAlgorithmProvider(&alg, name, nullptr, 0)))
            throw std::runtime_error("digest provider unavailable");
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
            throw std::runtime_error("digest init failed");
    }
};

Digest::Digest(Algorithm algorithm) : impl_(std::make_unique<Impl>(algorithm)) {}
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // BCryptHashData takes a ULONG length: feed larger buffers in slices.
        const ULONG slice = size > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max()
                                                                     : static_cast<ULONG>(size);
        if (!ok(BCryptHashData(impl_->hash, bytes, slice, 0)))
            throw std::runtime_error("digest update failed");
        bytes += slice;
        size -= slice;
    }
}

std::string Digest::final() {
    unsigned char out[32];
    if (!ok(BCryptFinishHash(impl_->hash, out, impl_->length, 0)))
        throw std::runtime_error("digest final failed");
    impl_->start();
    return detail::lowerHex(out, impl_->length);
}

} // namespace kes::platform
