#pragma once
// The sing-box configuration of the local fallback proxy, built from the service's "fallback"
// description. Pure. Members are written in a fixed order (JSON objects are unordered, but a
// stable text is easier to read and to compare).
#include <QByteArray>
#include <QJsonValue>
#include <stdexcept>

namespace kes {

// The description has no list "outbounds" whose first element is an object.
class FallbackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The configuration as compact JSON text. Throws FallbackError.
QByteArray proxyConfigFromFallback(const QJsonValue& description);

} // namespace kes
