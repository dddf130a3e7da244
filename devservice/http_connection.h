#pragma once
// One client connection: reads HTTP/1.1 requests one at a time (keep-alive, pipelined requests
// wait their turn) and writes each response, streaming big bodies as the socket drains.
#include "devservice/http_types.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QSslSocket;

namespace kes::dev {

class HttpConnection : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const HttpRequest&, HttpConnection*)>;

    HttpConnection(QSslSocket* socket, Handler handler, QObject* parent = nullptr);

    // Sends the answer of the current request; the next request is read once it is out.
    void respond(HttpResponse response, StreamShape shape = {});
    // Drops the connection without an answer (RST).
    void cut();
    QHostAddress peer() const;

    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

  private:
    void onReadyRead();
    bool parseOne();
    void pump();
    void finishResponse();
    void sendError(int status, const QByteArray& text);
    qint64 pending() const;

    QSslSocket* m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    bool m_busy = false;        // a request is being answered
    bool m_keepAlive = true;    // the connection stays open after this answer
    bool m_clientClose = false; // the client asked for Connection: close

    // the response body in flight
    HttpResponse m_response;
    StreamShape m_shape;
    qint64 m_sent = 0;  // body bytes written
    qint64 m_limit = 0; // body bytes to write in all
    bool m_streaming = false;
    bool m_paused = false;
    QTimer m_tick;          // throttling and pauses
    qint64 m_allowance = 0; // throttled bytes that may go out now
};

} // namespace kes::dev
