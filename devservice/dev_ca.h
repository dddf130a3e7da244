#pragma once
// The dev certificate authority and the server certificate it signs (SAN IP:127.0.0.1 and
// DNS:localhost), made with the openssl program on first use and kept in a directory of the
// build tree. The CA is name-constrained to loopback (plus the one address the service listens
// on, when that is not loopback) and its key is thrown away once the server certificate is
// signed, so the CA that dev builds trust can vouch for nothing else.
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace kes::dev {

struct DevCertificates {
    QString caPath; // PEM of the CA, for clients to trust
    QSslCertificate server;
    QSslKey serverKey;
};

// Loads the certificates from `directory`, creating them when missing, unreadable, about to
// expire or not naming `address` (an IPv4 address the server listens on, e.g. inside a test's
// network namespace). Several devservices starting at once agree through a lock file.
bool loadOrCreateCertificates(const QString& directory, DevCertificates* out, QString* error,
                              const QString& address = QStringLiteral("127.0.0.1"));

} // namespace kes::dev
