#include "app/services/net/transfer_head.h"

#include <QElapsedTimer>

namespace kes::net {

QCoro::Task<bool> headWithin(FileTransfer& transfer, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (transfer.status() == 0 && !transfer.ended()) {
        const std::chrono::milliseconds left = limit - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0) || !co_await transfer.news().wait(left))
            co_return false;
    }
    co_return true;
}

} // namespace kes::net
