#include "devservice/tls_server.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace kes::dev {

TlsServer::TlsServer(QSslCertificate certificate, QSslKey key, HttpConnection::Handler handler,
                     QObject* parent)
    : QTcpServer(parent), m_certificate(std::move(certificate)), m_key(std::move(key)),
      m_handler(std::move(handler)) {}

void TlsServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(m_key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    socket->setSslConfiguration(config);
    new HttpConnection(socket, m_handler, this);
    socket->startServerEncryption();
}

} // namespace kes::dev
