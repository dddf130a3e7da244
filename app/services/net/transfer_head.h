#pragma once
// Waiting for the head of a FileTransfer's response within a time limit.
#include "app/services/net/file_transfer.h"

#include <QCoroTask>
#include <chrono>

namespace kes::net {

// True once the response's head came, or the transfer ended without one (its status() is then
// 0 and error() says why); false when `limit` passed first.
QCoro::Task<bool> headWithin(FileTransfer& transfer, std::chrono::milliseconds limit);

} // namespace kes::net
