#include "app/platform/tls_library.h"

namespace kes::platform {

void keepTlsLibraryUntilExit() {} // Schannel: nothing of OpenSSL's to keep

} // namespace kes::platform
