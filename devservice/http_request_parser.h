#pragma once
// Reading one HTTP/1.1 request off the front of a connection's buffer. Pure, so that the
// server's handling of whatever a client sends can be tested and fuzzed without a socket.
#include "devservice/http_types.h"

namespace kes::dev {

struct RequestParse {
    enum class Kind {
        Incomplete, // more bytes are needed
        Request,    // `request` (without its peer), `consumed` bytes long
        Refused,    // answer `status` with `text` and close
    };
    Kind kind = Kind::Incomplete;
    HttpRequest request;
    qsizetype consumed = 0;
    bool keepAlive = false;
    int status = 0;
    QByteArray text;
};

RequestParse parseRequest(const QByteArray& buffer, qint64 maxHeaderBytes, qint64 maxBodyBytes);

} // namespace kes::dev
