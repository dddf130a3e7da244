#include "app/services/net/network.h"

#include "app/build_settings.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace kes::net {

namespace {
const QSslConfiguration& tlsConfiguration() {
    static const QSslConfiguration config = [] {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        const QString ca = settings::extraCaPath();
        if (!ca.isEmpty()) {
            QFile f(ca);
            if (f.open(QIODevice::ReadOnly))
                c.addCaCertificates(QSslCertificate::fromData(f.readAll(), QSsl::Pem));
        }
        return c;
    }();
    return config;
}
} // namespace

QNetworkAccessManager& sharedClient() {
    static QNetworkAccessManager* client = new QNetworkAccessManager(); // lives for the process
    return *client;
}

void secure(QNetworkRequest& request) {
    request.setSslConfiguration(tlsConfiguration());
}

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest r(url);
    secure(r);
    return r;
}

} // namespace kes::net
