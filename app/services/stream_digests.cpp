#include "app/services/stream_digests.h"

#include "common/digest.h"

#include <QFile>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kes {

namespace {
// Hashing reads of this size run about a third faster here than 1 MiB reads.
constexpr qint64 kReadChunk = 64 * 1024;
// Small pieces (a TLS record) are gathered into blocks of this size before a lane gets them, so a
// lane is woken a few hundred times for a large file, not once per record.
constexpr qint64 kBlock = 256 * 1024;
// Blocks waiting for a lane at most; the feeder waits for room beyond that.
constexpr std::size_t kMaxQueued = 8;
} // namespace

class StreamDigests::Lane {
  public:
    explicit Lane(bool sha256) : sha256_(sha256) {
        start();
        thread_ = std::thread([this] { run(); });
    }
    ~Lane() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    bool isSha256() const { return sha256_; }

    void push(QByteArray piece) { // shared between the lanes, never written
        std::unique_lock lock(mu_);
        room_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        queue_.push_back(std::move(piece));
        wake_.notify_one();
    }

    // The digest of everything pushed; the lane then starts over.
    QString result() {
        std::unique_lock lock(mu_);
        room_.wait(lock, [this] { return queue_.empty() && !busy_; });
        const QString out = QString::fromStdString(digest->final());
        start();
        return out;
    }

    void reset() {
        std::unique_lock lock(mu_);
        room_.wait(lock, [this] { return queue_.empty() && !busy_; });
        start();
    }

  private:
    // With the queue drained (or before the thread runs).
    void start() {
        digest.reset();
        digest.emplace(sha256_ ? platform::Digest::Algorithm::sha256 : platform::Digest::Algorithm::md5);
    }

    void run() {
        std::unique_lock lock(mu_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping
            QByteArray piece = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            room_.notify_all();
            lock.unlock();
            digest->update(piece.constData(), static_cast<std::size_t>(piece.size()));
            piece = QByteArray(); // released outside the lock
            lock.lock();
            busy_ = false;
            room_.notify_all();
        }
    }

    const bool sha256_;
    std::optional<platform::Digest> digest;

    std::mutex mu_;
    std::condition_variable wake_, room_;
    std::deque<QByteArray> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

StreamDigests::StreamDigests(Which which) {
    if (which.md5)
        lanes_.push_back(std::make_unique<Lane>(false));
    if (which.sha256)
        lanes_.push_back(std::make_unique<Lane>(true));
}
StreamDigests::~StreamDigests() = default;
StreamDigests::StreamDigests(StreamDigests&&) noexcept = default;
StreamDigests& StreamDigests::operator=(StreamDigests&&) noexcept = default;

void StreamDigests::reset() {
    block_.clear();
    for (auto& lane : lanes_)
        lane->reset();
    count_ = 0;
}

void StreamDigests::add(const char* data, qint64 size) {
    if (size <= 0)
        return;
    count_ += size;
    if (block_.isEmpty() && size >= kBlock) {
        push(QByteArray(data, size));
        return;
    }
    if (block_.capacity() < kBlock)
        block_.reserve(kBlock);
    block_.append(data, size);
    if (block_.size() >= kBlock)
        push(std::exchange(block_, QByteArray()));
}

void StreamDigests::addBlock(QByteArray block) {
    if (block.isEmpty())
        return;
    if (!block_.isEmpty())
        push(std::exchange(block_, QByteArray()));
    count_ += block.size();
    push(std::move(block));
}

void StreamDigests::push(QByteArray block) {
    for (auto& lane : lanes_)
        lane->push(block);
}

bool StreamDigests::addFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        add(chunk.constData(), n);
    }
    return true;
}

qint64 StreamDigests::count() const {
    return count_;
}

FileDigests StreamDigests::result() {
    if (!block_.isEmpty())
        push(std::exchange(block_, QByteArray()));
    FileDigests out;
    for (auto& lane : lanes_)
        (lane->isSha256() ? out.sha256 : out.md5) = lane->result();
    count_ = 0;
    return out;
}

FileDigests fileDigests(const QString& path, StreamDigests::Which which) {
    StreamDigests d(which);
    if (!d.addFile(path))
        return {};
    return d.result();
}

} // namespace kes
