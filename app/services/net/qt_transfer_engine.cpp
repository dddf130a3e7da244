// The transfer through Qt's network layer, with a client of its own on a thread of its own.
#include "app/services/net/transfer_engine.h"

#include <QNetworkAccessManager>
#include <QThread>
#include <vector>

namespace kes::net {

namespace {
// What the network layer holds for us at most, so a server faster than the disk cannot swell
// our memory; the body also waits there until it is accepted.
constexpr qint64 kReplyBuffer = 1024 * 1024;
constexpr qint64 kReadSize = 256 * 1024;

bool redirecting(int status) {
    return status >= 300 && status < 400;
}

// Lives on the transfer's thread with its client and reply.
class Worker : public QObject {
  public:
    explicit Worker(std::shared_ptr<FileTransfer::State> state) : state_(std::move(state)) {}

    void begin(const QNetworkRequest& request) {
        client_ = new QNetworkAccessManager(this);
        reply_ = client_->get(request);
        reply_->setReadBufferSize(kReplyBuffer);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            const int status = statusOfReply();
            if (status != 0 && !redirecting(status)) // a redirect being followed is not the answer
                publishHead(status);
        });
        connect(reply_, &QIODevice::readyRead, this, &Worker::drain);
        connect(reply_, &QNetworkReply::finished, this, &Worker::onFinished);
    }

    void accept(FileTransfer::Sink sink) {
        sink_ = std::move(sink);
        drain();
        if (reply_ && reply_->isFinished())
            onFinished();
    }

  private:
    int statusOfReply() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void publishHead(int status) {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        state_->setHead(status, length.isValid() ? length.toLongLong() : -1);
    }

    void drain() {
        if (!sink_ || !reply_)
            return;
        while (reply_->bytesAvailable() > 0) {
            const qint64 n = reply_->read(piece_.data(), static_cast<qint64>(piece_.size()));
            if (n <= 0)
                break;
            if (!sink_(piece_.data(), n)) {
                stop(true);
                return;
            }
            state_->addReceived(n);
        }
    }

    void onFinished() {
        if (!reply_)
            return;
        const int status = statusOfReply();
        if (status != 0)
            publishHead(status); // a redirect that was not followed ends with its own status
        if (!sink_ && status != 0)
            return; // the body waits in the reply for accept()
        drain();
        if (reply_)
            stop(false);
    }

    void stop(bool refused) {
        const QNetworkReply::NetworkError error = reply_->error();
        reply_->disconnect(this);
        if (!reply_->isFinished())
            reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
        sink_ = {};
        state_->end(error, refused);
    }

    std::shared_ptr<FileTransfer::State> state_;
    QNetworkAccessManager* client_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    FileTransfer::Sink sink_;
    std::vector<char> piece_ = std::vector<char>(kReadSize);
};

class QtEngine : public FileTransfer::Engine {
  public:
    QtEngine(const QNetworkRequest& request, std::shared_ptr<FileTransfer::State> state)
        : worker_(new Worker(std::move(state))) {
        worker_->moveToThread(&thread_);
        thread_.start();
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker, request] { worker->begin(request); }, Qt::QueuedConnection);
    }

    ~QtEngine() override {
        // The worker goes on its own thread, taking its reply and client with it.
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    void accept(FileTransfer::Sink sink) override {
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker, [worker, sink = std::move(sink)]() mutable { worker->accept(std::move(sink)); },
            Qt::QueuedConnection);
    }

  private:
    QThread thread_;
    Worker* worker_;
};

} // namespace

std::unique_ptr<FileTransfer::Engine> qtTransferEngine(QNetworkRequest request,
                                                       std::shared_ptr<FileTransfer::State> state) {
    return std::make_unique<QtEngine>(request, std::move(state));
}

} // namespace kes::net
