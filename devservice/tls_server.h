#pragma once
// The listening side: accepts TCP connections on loopback, runs the TLS handshake with the dev
// certificate and hands every connection to an HttpConnection.
#include "devservice/http_connection.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

namespace kes::dev {

class TlsServer : public QTcpServer {
    Q_OBJECT
  public:
    TlsServer(QSslCertificate certificate, QSslKey key, HttpConnection::Handler handler,
              QObject* parent = nullptr);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    HttpConnection::Handler m_handler;
};

} // namespace kes::dev
