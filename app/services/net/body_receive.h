#pragma once
// Receiving the body of a FileTransfer whose head has come: into a DownloadSink, within limits,
// telling the caller of the bytes as they arrive. The component and the update downloads both
// receive this way; what an outcome means to the user is theirs to say.
#include "app/services/download_sink.h"
#include "app/services/net/file_transfer.h"

#include <QCoroTask>
#include <chrono>
#include <functional>

namespace kes::net {

struct ReceiveLimits {
    std::chrono::milliseconds silence; // the longest wait for the next piece
    qint64 maximum = -1;               // the most bytes this transfer may bring; below 0, no limit
};

enum class Received {
    Ended,       // the transfer is over: the whole body, or broken off (the transfer's error())
    Silent,      // no piece came within the silence limit; the transfer still runs
    TooLarge,    // the body grew past the maximum; the transfer stopped there
    WriteFailed, // the sink could not take a piece; the transfer stopped there
};

// `onReceived` hears the bytes this transfer has handed to the sink, each time they change.
// The sink is the caller's again once this returns Ended, TooLarge or WriteFailed; after Silent,
// once the transfer is destroyed.
QCoro::Task<Received> receive(FileTransfer& transfer, DownloadSink& sink, ReceiveLimits limits,
                              std::function<void(qint64 received)> onReceived);

} // namespace kes::net
