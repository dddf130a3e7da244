#include "app/platform/authenticode.h"

namespace kes::platform {

const char* signatureCheckName(SignatureCheck c) {
    switch (c) {
    case SignatureCheck::Trusted:
        return "trusted";
    case SignatureCheck::Unsigned:
        return "unsigned";
    case SignatureCheck::Untrusted:
        return "untrusted";
    case SignatureCheck::Unavailable:
        return "unavailable";
    }
    return "untrusted";
}

} // namespace kes::platform
