#pragma once
// One available update of the client, as the service announced it.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kes {

struct UpdateInfo {
    QString version;               // as the service wrote it (checked to be file-name safe)
    QString url;                   // the package
    qint64 size = 0;               // announced bytes, 0 when not announced
    std::optional<QString> md5;    // announced hex digest, nothing when absent or empty
    std::optional<QString> sha256; // announced hex digest, checked as well when present
    bool portable = false;         // zip for a portable copy, else the installer

    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

} // namespace kes
