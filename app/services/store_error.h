#pragma once
// Thrown when the preference store cannot be written (full disk, no permission, ...).
#include <QString>
#include <stdexcept>

namespace kes {

class StoreError : public std::runtime_error {
  public:
    explicit StoreError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

} // namespace kes
