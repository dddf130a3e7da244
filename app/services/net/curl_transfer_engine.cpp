// The transfer through libcurl (OpenSSL), on a thread of its own: the body reaches the sink in the
// pieces libcurl reads, with no hand-off to another thread per piece.
#include "app/build_settings.h"
#include "app/services/net/transfer_engine.h"

#include <QFile>
#include <QUrl>
#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>
#include <thread>
#include <vector>

namespace kes::net {

namespace {

constexpr long kReadBuffer = 256 * 1024;
constexpr int kMaxRedirects = 10;
// How long the thread sleeps in libcurl's poll when nothing wakes it; a stop or an accept()
// wakes it at once.
constexpr int kPollMs = 1000;

bool globalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

QNetworkReply::NetworkError errorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return QNetworkReply::NoError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_TOO_MANY_REDIRECTS:
        return QNetworkReply::TooManyRedirectsError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Where the system keeps its trust: a folder of certificates by subject hash, which OpenSSL
// reads one certificate at a time as a chain asks for it, and the bundle of all of them in one
// file, which it can only read whole (over a hundred certificates parsed, tens of milliseconds:
// more than the handshake). The folder is enough when it is there; the bundle is read only
// without one, or when SSL_CERT_FILE names a bundle other than the system's own (environments
// often name the system's own, which the folder holds as well).
bool addSystemTrust(X509_STORE* store) {
    const char* fileEnv = std::getenv(X509_get_default_cert_file_env());
    const char* dirEnv = std::getenv(X509_get_default_cert_dir_env());
    const std::string dir = dirEnv && *dirEnv ? dirEnv : X509_get_default_cert_dir();
    std::error_code ec;
    const bool ownBundle =
        !(fileEnv && *fileEnv) || std::filesystem::equivalent(fileEnv, X509_get_default_cert_file(), ec);
    const bool hashedFolder = [&] {
        // the first entry in hash form ("5a4d6896.0") tells a folder made for look-ups
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 10 && name[8] == '.' && name.find_first_not_of("0123456789abcdef") == 8)
                return true;
        }
        return false;
    }();
    if (ownBundle && hashedFolder) {
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
        return lookup && X509_LOOKUP_add_dir(lookup, dir.c_str(), X509_FILETYPE_PEM) == 1;
    }
    return X509_STORE_set_default_paths(store) == 1;
}

// The client's trust: the system's, as Qt's network layer takes it from OpenSSL, and the dev CA
// file of dev builds (read by OpenSSL itself: no need to start Qt's TLS backend for it). Made
// once and shared by every transfer of the process; a dev CA that cannot be read trusts nothing.
X509_STORE* clientTrust(const std::string& extraCaFile) {
    static X509_STORE* const store = [&extraCaFile]() -> X509_STORE* {
        X509_STORE* s = X509_STORE_new();
        if (!s || !addSystemTrust(s) ||
            (!extraCaFile.empty() && X509_STORE_load_file(s, extraCaFile.c_str()) != 1)) {
            X509_STORE_free(s);
            return nullptr;
        }
        return s;
    }();
    return store;
}

CURLcode useClientTrust(CURL*, void* sslContext, void* extra) {
    X509_STORE* store = clientTrust(*static_cast<std::string*>(extra));
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

class CurlEngine : public FileTransfer::Engine {
  public:
    CurlEngine(const QNetworkRequest& request, std::shared_ptr<FileTransfer::State> state)
        : state_(std::move(state)), origin_(request.url()), url_(request.url()) {
        extraCaFile_ = QFile::encodeName(settings::extraCaPath()).toStdString();
        for (const QByteArray& name : request.rawHeaderList())
            headers_ = curl_slist_append(headers_, (name + ": " + request.rawHeader(name)).constData());
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        thread_ = std::thread([this] { run(); });
    }

    ~CurlEngine() override {
        stopping_ = true;
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }

    void accept(FileTransfer::Sink sink) override {
        {
            std::lock_guard lock(mu_);
            offered_ = std::move(sink);
        }
        curl_multi_wakeup(multi_);
    }

  private:
    void setUp() {
        const QByteArray url = url_.toEncoded();
        curl_easy_setopt(easy_, CURLOPT_URL, url.constData()); // copied by libcurl
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_PROXY, ""); // as the client's other requests: no proxy
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr); // not libcurl's own bundle: the client's trust
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &useClientTrust);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &extraCaFile_);
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReadBuffer);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlEngine::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlEngine::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        length_ = -1;
        hasLocation_ = false;
        redirect_ = false;
    }

    void run() {
        if (!multi_ || !easy_) {
            state_->end(QNetworkReply::UnknownNetworkError, false);
            return;
        }
        setUp();
        curl_multi_add_handle(multi_, easy_);
        while (!stopping_) {
            takeOffer();
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                state_->end(QNetworkReply::UnknownNetworkError, false);
                return;
            }
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
                if (m->msg == CURLMSG_DONE && !finish(m->data.result))
                    return;
            }
            curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
        }
    }

    // The body may flow once the caller has taken it.
    void takeOffer() {
        if (sink_)
            return;
        {
            std::lock_guard lock(mu_);
            if (!offered_)
                return;
            sink_ = std::move(offered_);
        }
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT); // hands on what was held back, at once
        }
    }

    // One response is over: follow a redirect within the origin, or end. False when the
    // transfer is over.
    bool finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK && redirect_) {
            char* location = nullptr;
            curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
            const QUrl next = location ? QUrl::fromEncoded(QByteArray(location)) : QUrl();
            if (next.isValid() && sameOrigin(next, origin_) && ++redirects_ <= kMaxRedirects) {
                curl_multi_remove_handle(multi_, easy_);
                url_ = next;
                setUp();
                curl_multi_add_handle(multi_, easy_);
                return true;
            }
            // not followed: the redirect is the answer
            state_->setHead(static_cast<int>(status), -1);
            state_->end(redirects_ > kMaxRedirects ? QNetworkReply::TooManyRedirectsError
                                                   : QNetworkReply::InsecureRedirectError,
                        false);
            return false;
        }
        state_->end(refused_ ? QNetworkReply::OperationCanceledError : errorOf(code), refused_);
        return false;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* e = static_cast<CurlEngine*>(self);
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
        if (line.isEmpty()) { // the end of a response's head
            long status = 0;
            curl_easy_getinfo(e->easy_, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 100 && status < 200)
                return size * count; // an interim response; the real one follows
            e->redirect_ = status >= 300 && status < 400 && e->hasLocation_;
            if (!e->redirect_)
                e->state_->setHead(static_cast<int>(status), e->length_);
            return size * count;
        }
        const QByteArray lower = line.toLower();
        if (lower.startsWith("content-length:")) {
            bool ok = false;
            const qint64 n = line.mid(15).trimmed().toLongLong(&ok);
            e->length_ = ok && n >= 0 ? n : -1;
        } else if (lower.startsWith("location:")) {
            e->hasLocation_ = true;
        } else if (line.startsWith("HTTP/")) { // a new response begins
            e->length_ = -1;
            e->hasLocation_ = false;
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* e = static_cast<CurlEngine*>(self);
        const size_t n = size * count;
        if (e->redirect_)
            return n; // a redirect's own body
        if (!e->sink_) {
            e->paused_ = true;
            return CURL_WRITEFUNC_PAUSE; // libcurl holds this piece until accept()
        }
        if (!e->sink_(data, static_cast<qint64>(n))) {
            e->refused_ = true;
            return 0;
        }
        e->state_->addReceived(static_cast<qint64>(n));
        return n;
    }

    std::shared_ptr<FileTransfer::State> state_;
    const QUrl origin_;
    QUrl url_;
    std::string extraCaFile_;
    curl_slist* headers_ = nullptr;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;

    std::mutex mu_;
    FileTransfer::Sink offered_; // by accept(), under mu_
    std::atomic<bool> stopping_{false};

    // the thread's own
    FileTransfer::Sink sink_;
    qint64 length_ = -1;
    bool hasLocation_ = false;
    bool redirect_ = false;
    bool paused_ = false;
    bool refused_ = false;
    int redirects_ = 0;

    std::thread thread_; // last: it starts once everything above is ready
};

} // namespace

std::unique_ptr<FileTransfer::Engine> curlTransferEngine(QNetworkRequest request,
                                                         std::shared_ptr<FileTransfer::State> state) {
    if (!globalInit())
        return nullptr;
    return std::make_unique<CurlEngine>(request, std::move(state));
}

} // namespace kes::net
