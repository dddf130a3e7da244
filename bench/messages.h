#pragma once
// Typical traffic of the "kestrel/vpn" channel: a connect call with a WireGuard configuration
// and the answer to "status".
#include "channel/envelope.h"

namespace kes::bench {

MethodCall connectCall();
Answer statusAnswer();

} // namespace kes::bench
