#pragma once
// Thrown by Api operations that cannot go on (no stored token, a malformed sign-in reply).
#include <QString>
#include <stdexcept>

namespace kes {

class ApiError : public std::runtime_error {
  public:
    explicit ApiError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace kes
