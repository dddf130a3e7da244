#pragma once
// One GET whose body goes to a sink on a thread of the transfer's own. Qt's network layer hands
// a body on in pieces of about a TLS record, each a wake-up of the thread that owns the reply, and
// copies each piece several times on the way: for a large file on a fast line that costs more
// than the transfer itself. Here the caller's thread hears only of the head, of every kNewsStep
// bytes and of the end. On Linux the bytes move through libcurl, as curl's own command moves
// them; on Windows, where no libcurl is at hand, through Qt's network layer on the
// transfer's thread. Both verify TLS against the client's trust (the system's, and the dev CA
// in dev builds).
//
// Redirects are followed within the request's origin only; the body is asked for as it is
// (no compression), so sizes and digests are about the file itself.
#include "app/services/wakeup.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <chrono>
#include <functional>
#include <memory>

namespace kes::net {

class FileTransfer {
  public:
    // Called on the transfer's thread with each piece of the body, in order, from accept() on.
    // false stops the transfer there (the caller keeps its own reason). What the sink writes to
    // is the caller's again once ended() is true or the transfer is destroyed.
    using Sink = std::function<bool(const char* data, qint64 size)>;

    // The caller is told of this much body at a time (and of the end).
    static constexpr qint64 kNewsStep = 256 * 1024;

    // Sends the request at once; the body waits (held back by the engine) for accept(). Its TLS
    // settings are the client's whatever the request carries (net::secure for Qt's engine).
    explicit FileTransfer(QNetworkRequest request);
    ~FileTransfer(); // ends what still runs; the sink is never called after it returns
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Notified on the caller's thread whenever one of the figures below changes.
    Wakeup& news() { return news_; }

    // The final response's status; 0 until its head came, and for a transfer that ended without
    // one (then error() says why).
    int status() const;
    qint64 declaredLength() const; // Content-Length of the final response; -1 when none
    // The transfer is over: it failed before a head (status() 0), or the body is all with the
    // sink, or it broke off (error(), refused()). A body that waits for accept() keeps it going.
    bool ended() const;
    QNetworkReply::NetworkError error() const;
    bool refused() const; // the sink said no

    void accept(Sink sink);
    qint64 received() const; // bytes handed to the sink
    // When the sink last got a piece (accept() counts as one): silence is measured from here.
    std::chrono::steady_clock::time_point lastPiece() const;

    struct State; // shared with the engine's thread
    class Engine; // moves the bytes: libcurl where the build has it, Qt's network layer otherwise

  private:
    std::shared_ptr<State> state_;
    Wakeup news_;
    std::unique_ptr<Engine> engine_;
};

} // namespace kes::net
