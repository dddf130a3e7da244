#include "common/sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace kes::platform {

struct Sha256::Impl {
    EVP_MD_CTX* ctx = nullptr;

    Impl() : ctx(EVP_MD_CTX_new()) {
        if (!ctx)
            throw std::runtime_error("SHA-256 context unavailable");
        start();
    }
    ~Impl() { EVP_MD_CTX_free(ctx); }
    void start() {
        if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 init failed");
    }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    if (size == 0)
        return;
    if (EVP_DigestUpdate(impl_->ctx, data, size) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

std::string Sha256::final() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(impl_->ctx, out, &length) != 1 || length != 32)
        throw std::runtime_error("SHA-256 final failed");
    impl_->start();
    return detail::lowerHex(out, length);
}

} // namespace kes::platform
