#pragma once
// Whether a downloaded program carries a valid Authenticode signature. Qt-free, so the Win32
// implementation also builds with the cross compiler and its tests run under wine.
#include <string>

namespace kes::platform {

enum class SignatureCheck {
    Trusted,     // signed, and the signature and its chain verify
    Unsigned,    // no signature at all
    Untrusted,   // a signature that does not verify (tampered, expired chain, revoked, unknown root)
    Unavailable, // this platform has no such check (the Linux stand-in)
};

// `utf8Path`: the file to check.
SignatureCheck verifyAuthenticode(const std::string& utf8Path);

const char* signatureCheckName(SignatureCheck c);
// What the verdict means, for a person: why a file is not trusted, or why nothing could be told.
const char* signatureCheckMeaning(SignatureCheck c);

} // namespace kes::platform
