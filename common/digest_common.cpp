#include "common/digest.h"

namespace kes::platform {

namespace detail {
std::string lowerHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return out;
}
} // namespace detail

std::string Digest::of(Algorithm algorithm, std::string_view data) {
    Digest digest(algorithm);
    digest.update(data);
    return digest.final();
}

} // namespace kes::platform
