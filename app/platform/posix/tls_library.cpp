#include "app/platform/tls_library.h"

#include <openssl/crypto.h>

namespace kes::platform {

void keepTlsLibraryUntilExit() {
    // Only the first initialisation decides whether OpenSSL registers its clean-up at exit.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace kes::platform
