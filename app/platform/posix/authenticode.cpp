#include "app/platform/authenticode.h"

namespace kes::platform {

// Linux has no Authenticode; the stand-in says so instead of pretending a verdict.
SignatureCheck verifyAuthenticode(const std::string&) {
    return SignatureCheck::Unavailable;
}

} // namespace kes::platform
