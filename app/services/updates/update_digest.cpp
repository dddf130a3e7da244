#include "app/services/updates/update_digest.h"

#include "app/platform/sha256.h"

#include <QCryptographicHash>
#include <QFile>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kes::update {

namespace {
// Hashing reads of this size run about a third faster here than 1 MiB reads.
constexpr qint64 kReadChunk = 64 * 1024;
// Pieces waiting for the worker at most; the feeder waits for room beyond that.
constexpr std::size_t kMaxQueued = 8;
} // namespace

struct StreamDigests::Worker {
    explicit Worker(bool withSha256) : withSha256(withSha256) {
        start();
        thread = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            std::lock_guard lock(mu);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Called with the queue drained (or before the thread runs).
    void start() {
        md5.reset();
        sha256.reset();
        if (withSha256)
            sha256.emplace();
        count = 0;
    }

    void push(QByteArray piece) {
        std::unique_lock lock(mu);
        room.wait(lock, [this] { return queue.size() < kMaxQueued; });
        count += piece.size();
        queue.push_back(std::move(piece));
        wake.notify_one();
    }

    // Waits until the worker has hashed everything fed.
    void drain() {
        std::unique_lock lock(mu);
        room.wait(lock, [this] { return queue.empty() && !busy; });
    }

    void run() {
        std::unique_lock lock(mu);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return; // stopping
            QByteArray piece = std::move(queue.front());
            queue.pop_front();
            busy = true;
            room.notify_all();
            lock.unlock();
            md5.addData(piece);
            if (sha256)
                sha256->update(piece.constData(), static_cast<std::size_t>(piece.size()));
            lock.lock();
            busy = false;
            room.notify_all();
        }
    }

    const bool withSha256;
    QCryptographicHash md5{QCryptographicHash::Md5};
    std::optional<platform::Sha256> sha256;
    qint64 count = 0;

    std::mutex mu;
    std::condition_variable wake, room;
    std::deque<QByteArray> queue;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

StreamDigests::StreamDigests(bool withSha256) : worker_(std::make_unique<Worker>(withSha256)) {}
StreamDigests::~StreamDigests() = default;
StreamDigests::StreamDigests(StreamDigests&&) noexcept = default;
StreamDigests& StreamDigests::operator=(StreamDigests&&) noexcept = default;

void StreamDigests::reset() {
    worker_->drain();
    std::lock_guard lock(worker_->mu);
    worker_->start();
}

void StreamDigests::add(const char* data, qint64 size) {
    if (size > 0)
        worker_->push(QByteArray(data, size));
}

bool StreamDigests::addFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    for (;;) {
        QByteArray chunk(kReadChunk, Qt::Uninitialized);
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        chunk.truncate(n);
        worker_->push(std::move(chunk));
    }
    return true;
}

qint64 StreamDigests::count() const {
    std::lock_guard lock(worker_->mu);
    return worker_->count;
}

FileDigests StreamDigests::result() {
    worker_->drain();
    std::lock_guard lock(worker_->mu);
    FileDigests out;
    out.md5 = QString::fromLatin1(worker_->md5.result().toHex());
    if (worker_->sha256)
        out.sha256 = QString::fromStdString(worker_->sha256->final());
    worker_->start();
    return out;
}

FileDigests fileDigests(const QString& path, bool withSha256) {
    StreamDigests d(withSha256);
    if (!d.addFile(path))
        return {};
    return d.result();
}

} // namespace kes::update
