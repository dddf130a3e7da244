// Builds without libcurl move every transfer through Qt's network layer.
#include "app/services/net/transfer_engine.h"

namespace kes::net {

std::unique_ptr<FileTransfer::Engine> curlTransferEngine(QNetworkRequest,
                                                         std::shared_ptr<FileTransfer::State>) {
    return nullptr;
}

} // namespace kes::net
