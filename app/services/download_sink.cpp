#include "app/services/download_sink.h"

#include <utility>

namespace kes {

namespace {
constexpr qint64 kBlock = 256 * 1024;
} // namespace

bool DownloadSink::put(const char* data, qint64 size) {
    if (failed_)
        return false;
    count_ += size;
    if (block_.capacity() < kBlock)
        block_.reserve(kBlock);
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
    digests_.addBlock(std::move(block));
    return true;
}

} // namespace kes
