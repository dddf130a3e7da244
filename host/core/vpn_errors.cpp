#include "host/core/vpn_errors.h"

namespace kes::host {

std::string errorMessage(std::string_view base) {
    std::string m;
    m.reserve(base.size() + kErrorMarker.size() + 3);
    m.append(base).append(" [").append(kErrorMarker).append("]");
    return m;
}

Answer errorAnswer(std::string_view code, std::string_view base) {
    return Answer::error(std::string(code), errorMessage(base));
}

} // namespace kes::host
