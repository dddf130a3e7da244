#pragma once
// The two downloadable tunnel components and everything the download needs to know of each.
#include "channel/vpn_contract.h"

#include <QString>
#include <QtGlobal>

namespace kes {

enum class ComponentKind { Tunnel, FallbackProxy };

struct ComponentSpec {
    QString fileName;       // "wireguard.exe", kept on every platform
    QString url;            // service origin + "/downloads/" + file name
    QString label;          // how messages name the component
    qint64 minimumSize = 0; // a smaller body is incomplete
    qint64 maximumSize = 0; // a larger body is refused, so a hostile server cannot fill the disk
    QString expectedSha256; // lower-case hex of the build the service publishes
    vpn::Method readinessQuery = vpn::Method::KernelReady; // asks the host whether it is there
};

inline constexpr qint64 kTunnelMinimumSize = 8'000'000;
inline constexpr qint64 kFallbackMinimumSize = 80'000'000;
inline constexpr qint64 kComponentMaximumSize = 512LL * 1024 * 1024;

ComponentSpec componentSpec(ComponentKind kind);

// `dir` joined with `fileName` by the platform's own separator ("C:\...\Kestrel\wireguard.exe").
QString componentPath(const QString& dir, const QString& fileName);

} // namespace kes
