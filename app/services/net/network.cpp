#include "app/services/net/network.h"

#include "app/build_settings.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace kes::net {

QList<QSslCertificate> extraCaCertificates() {
    const QString ca = settings::extraCaPath();
    if (ca.isEmpty())
        return {};
    QFile f(ca);
    return f.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(f.readAll(), QSsl::Pem)
                                       : QList<QSslCertificate>();
}

namespace {
const QSslConfiguration& tlsConfiguration() {
    static const QSslConfiguration config = [] {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        c.addCaCertificates(extraCaCertificates());
        return c;
    }();
    return config;
}
} // namespace

namespace {
QNetworkAccessManager*& currentClient() {
    static QNetworkAccessManager* client = nullptr;
    return client;
}

bool holdsReplies(const QNetworkAccessManager& client) {
    return !client.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty();
}

// A client with requests still running goes when its last reply has gone (each exchange deletes
// its reply, an abandoned one is cut off after a while), so those requests finish normally.
void retire(QNetworkAccessManager* client) {
    if (!holdsReplies(*client)) {
        client->deleteLater();
        return;
    }
    for (QNetworkReply* reply : client->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        QObject::connect(
            reply, &QObject::destroyed, client,
            [client] {
                if (!holdsReplies(*client))
                    client->deleteLater();
            },
            Qt::QueuedConnection); // by then the reply is off the client's children
}
} // namespace

QNetworkAccessManager& sharedClient() {
    QNetworkAccessManager*& client = currentClient();
    if (!client)
        client = new QNetworkAccessManager(); // lives until the network path changes
    return *client;
}

void networkPathChanged() {
    QNetworkAccessManager*& client = currentClient();
    if (!client)
        return;
    if (!holdsReplies(*client)) {
        client->clearConnectionCache();
        return;
    }
    // clearConnectionCache() would stop the client's network thread under the running requests,
    // which then never finish: hand them over with the old client and start a new one.
    retire(client);
    client = nullptr;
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
