#pragma once
// What a FileTransfer shares with the engine that moves its bytes on a thread of its own: the
// figures the caller reads, and the one way the engine tells the caller's thread of them.
#include "app/services/net/file_transfer.h"

#include <atomic>
#include <mutex>

namespace kes::net {

struct FileTransfer::State {
    using Clock = std::chrono::steady_clock;

    mutable std::mutex mu;
    int status = 0;
    qint64 length = -1;
    bool ended = false;
    bool refused = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    std::atomic<qint64> received{0};
    std::atomic<Clock::rep> lastPiece{0};
    std::atomic<bool> newsPosted{false}; // the next notification waits until this one arrived
    Wakeup* news = nullptr;              // outlives the engine

    // From the engine's thread: the head of the final response (the first call wins).
    void setHead(int status, qint64 length);
    // A piece went to the sink; the caller hears of every kNewsStep bytes.
    void addReceived(qint64 n);
    // The end: the body is with the sink, or the transfer failed, or the sink refused.
    void end(QNetworkReply::NetworkError error, bool refused);
    void tell();
};

class FileTransfer::Engine {
  public:
    virtual ~Engine() = default; // stops the transfer; the sink is not called after it returns
    virtual void accept(Sink sink) = 0;
};

// The engines that may be built in: Qt's network layer always; libcurl where the build found it
// (nullptr otherwise).
std::unique_ptr<FileTransfer::Engine> qtTransferEngine(QNetworkRequest request,
                                                       std::shared_ptr<FileTransfer::State> state);
std::unique_ptr<FileTransfer::Engine> curlTransferEngine(QNetworkRequest request,
                                                         std::shared_ptr<FileTransfer::State> state);

} // namespace kes::net
