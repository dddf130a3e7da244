#pragma once
// The WireGuard configuration the service hands out for a device and a node: real X25519 keys,
// an address of the service's tunnel range, and the comment lines only the fake WireGuard reads
// (where to report the tunnel up/down, and which start fault to play).
#include <QString>

namespace kes::dev {

struct KeyPair {
    QString privateKey; // base64 of 32 bytes
    QString publicKey;
};

KeyPair generateKeyPair();
// The pair of a given private key (base64); empty when it is not a 32-byte key.
KeyPair keyPairOf(const QString& privateKey);

struct WireGuardConfInput {
    QString privateKey;
    QString address; // e.g. 10.66.0.2/32
    int mtu = 1420;
    QString serverPublicKey;
    QString endpoint;  // host:port
    QString reportUrl; // <origin>/_dev/tunnel/<escaped id>
    QString fault;     // refuse | slow | never, or empty
    QString traffic;   // "<down> <up>" bytes a second the fake tunnel's counters grow by, or empty
};

QString wireGuardConf(const WireGuardConfInput& in);

} // namespace kes::dev
