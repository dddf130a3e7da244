#include "app/services/net/file_transfer.h"

#include "app/build_settings.h"
#include "app/services/net/network.h"
#include "app/services/net/transfer_engine.h"

namespace kes::net {

void FileTransfer::State::setHead(int status_, qint64 length_) {
    {
        std::lock_guard lock(mu);
        if (status != 0)
            return;
        status = status_;
        length = length_;
    }
    tell();
}

void FileTransfer::State::addReceived(qint64 n) {
    const qint64 before = received.fetch_add(n);
    lastPiece = Clock::now().time_since_epoch().count();
    if ((before + n) / kNewsStep != before / kNewsStep)
        tell();
}

void FileTransfer::State::end(QNetworkReply::NetworkError error_, bool refused_) {
    {
        std::lock_guard lock(mu);
        if (ended)
            return;
        ended = true;
        refused = refused_;
        error = refused_ ? QNetworkReply::OperationCanceledError : error_;
    }
    tell();
}

void FileTransfer::State::tell() {
    if (newsPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        news,
        [this] {
            newsPosted = false;
            news->notify();
        },
        Qt::QueuedConnection);
}

FileTransfer::FileTransfer(QNetworkRequest request) : state_(std::make_shared<State>()) {
    state_->news = &news_;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");
    if (settings::fileTransferEngine() != QLatin1String("qt"))
        engine_ = curlTransferEngine(request, state_);
    if (!engine_) {
        // Qt's TLS settings only for Qt's engine: libcurl verifies by its own trust, and a
        // process that has not used Qt's TLS yet need not start it for nothing.
        secure(request);
        engine_ = qtTransferEngine(request, state_);
    }
}

FileTransfer::~FileTransfer() {
    // Nothing the engine posted reaches news_ once both are gone (an object's pending calls go
    // with it), and the engine goes first.
    engine_.reset();
}

int FileTransfer::status() const {
    std::lock_guard lock(state_->mu);
    return state_->status;
}

qint64 FileTransfer::declaredLength() const {
    std::lock_guard lock(state_->mu);
    return state_->length;
}

bool FileTransfer::ended() const {
    std::lock_guard lock(state_->mu);
    return state_->ended;
}

QNetworkReply::NetworkError FileTransfer::error() const {
    std::lock_guard lock(state_->mu);
    return state_->error;
}

bool FileTransfer::refused() const {
    std::lock_guard lock(state_->mu);
    return state_->refused;
}

void FileTransfer::accept(Sink sink) {
    state_->lastPiece = State::Clock::now().time_since_epoch().count();
    engine_->accept(std::move(sink));
}

qint64 FileTransfer::received() const {
    return state_->received;
}

std::chrono::steady_clock::time_point FileTransfer::lastPiece() const {
    return State::Clock::time_point(State::Clock::duration(state_->lastPiece.load()));
}

} // namespace kes::net
