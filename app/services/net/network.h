#pragma once
// Shared HTTP plumbing: the process-wide client and the TLS settings every request uses.
// TLS is always verified; dev builds trust the devservice CA in addition to the system store.
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>

class QNetworkAccessManager;

namespace kes::net {

// The one client of the library's API requests (connections reused), created on first use.
QNetworkAccessManager& sharedClient();

// The network path changed under us (a tunnel or the fallback proxy came up or went down): the
// shared client's pooled connections were opened on the old path and may lead nowhere now, so the
// next request opens a fresh one. Requests in flight finish on their own connections.
void networkPathChanged();

// Applies the verified TLS configuration (system store plus the dev CA, when configured).
void secure(QNetworkRequest& request);

// What is trusted beyond the system's store: the dev CA in dev builds, nothing otherwise.
QList<QSslCertificate> extraCaCertificates();

// A request to `url` with the TLS configuration applied.
QNetworkRequest request(const QUrl& url);

} // namespace kes::net
