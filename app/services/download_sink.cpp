#include "app/services/download_sink.h"

#include <utility>

namespace kes {

namespace {
constexpr qint64 kBlock = 256 * 1024;
// Blocks kept for reuse at most: more than the digests hold back at a time (a few queued per
// digest, and the one each works on), so one is nearly always free.
constexpr std::size_t kKept = 24;
} // namespace

QByteArray DownloadSink::freshBlock() {
    for (auto it = handedOut_.begin(); it != handedOut_.end(); ++it) {
        if (it->isDetached()) { // only this list holds it: the digests are done with it
            QByteArray block = std::move(*it);
            handedOut_.erase(it);
            block.resize(0); // keeps the allocation
            return block;
        }
    }
    QByteArray block;
    block.reserve(kBlock);
    return block;
}

bool DownloadSink::put(const char* data, qint64 size) {
    if (failed_)
        return false;
    count_ += size;
    if (block_.capacity() < kBlock)
        block_ = freshBlock();
    block_.append(data, size);
    return block_.size() < kBlock || flush();
}

bool DownloadSink::flush() {
    if (failed_)
        return false;
    if (block_.isEmpty())
        return true;
    QByteArray block = std::exchange(block_, QByteArray());
    if (file_.write(block) != block.size()) {
        failed_ = true;
        return false;
    }
    if (handedOut_.size() >= kKept)
        handedOut_.erase(handedOut_.begin()); // the oldest goes when the digests are done with it
    handedOut_.push_back(block);
    digests_.addBlock(std::move(block));
    return true;
}

} // namespace kes
