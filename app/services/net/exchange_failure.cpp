#include "app/services/net/exchange_failure.h"

namespace kes::net {

namespace {
// Only the UI thread (or a tool's main thread) runs exchanges.
std::optional<ExchangeFailure>& last() {
    static std::optional<ExchangeFailure> failure;
    return failure;
}
} // namespace

void recordFailure(ExchangeFailure failure) {
    last() = std::move(failure);
}

std::optional<ExchangeFailure> lastFailure() {
    return last();
}

void forgetFailures() {
    last().reset();
}

} // namespace kes::net
