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

const char* signatureCheckMeaning(SignatureCheck c) {
    switch (c) {
    case SignatureCheck::Trusted:
        return "signed, and the signature and its chain verify";
    case SignatureCheck::Unsigned:
        return "the file carries no signature";
    case SignatureCheck::Untrusted:
        return "the signature does not verify: tampered, an expired or revoked chain, or an unknown root";
    case SignatureCheck::Unavailable:
        return "this platform has no Authenticode check (it is Windows's): the signature cannot be told here";
    }
    return "the signature does not verify";
}

} // namespace kes::platform
