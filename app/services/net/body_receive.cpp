#include "app/services/net/body_receive.h"

#include <atomic>
#include <memory>

namespace kes::net {

QCoro::Task<Received> receive(FileTransfer& transfer, DownloadSink& sink, ReceiveLimits limits,
                              std::function<void(qint64 received)> onReceived) {
    // Set on the transfer's thread, read here once the transfer has ended; shared, as the
    // transfer may outlive this call (after Silent).
    auto tooLarge = std::make_shared<std::atomic<bool>>(false);
    transfer.accept([&sink, tooLarge, maximum = limits.maximum](const char* data, qint64 n) {
        if (maximum >= 0 && sink.count() + n > maximum) {
            *tooLarge = true;
            return false;
        }
        return sink.put(data, n);
    });

    qint64 reported = 0;
    for (;;) {
        const bool ended = transfer.ended();
        const qint64 received = transfer.received();
        if (received != reported && onReceived)
            onReceived(received);
        reported = received;
        if (ended)
            break;
        const auto quiet = std::chrono::steady_clock::now() - transfer.lastPiece();
        if (quiet >= limits.silence)
            co_return Received::Silent;
        co_await transfer.news().wait(std::chrono::ceil<std::chrono::milliseconds>(limits.silence - quiet));
    }
    if (*tooLarge)
        co_return Received::TooLarge;
    if (transfer.refused())
        co_return Received::WriteFailed;
    co_return Received::Ended;
}

} // namespace kes::net
