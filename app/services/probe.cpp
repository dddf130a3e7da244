#include "app/services/probe.h"

#include "app/services/net/network.h"
#include "app/services/precise_timer.h"
#include "app/timing.h"

#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

namespace kes {

namespace {
using std::chrono::milliseconds;

constexpr int kStatusOk = 200;
constexpr qint64 kReadBufferBytes = 64 * 1024; // the body is discarded, so keep Qt's buffer small

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}
} // namespace

std::optional<ProbeStat> Probe::statOf(qint64 bytes, qint64 firstByteMs, qint64 totalMs) {
    if (bytes < kMinimumBytes || totalMs <= 0)
        return std::nullopt;
    const double mbps = static_cast<double>(bytes) * 8.0 / (static_cast<double>(totalMs) / 1000.0) / 1e6;
    ProbeStat stat;
    stat.mbps = QString::number(mbps, 'f', 1).toDouble();
    stat.latencyMs = static_cast<int>(firstByteMs > 0 ? firstByteMs : totalMs);
    return stat;
}

QCoro::Task<std::optional<ProbeStat>> Probe::once(QString url) {
    const QUrl target(url, QUrl::StrictMode);
    if (!isWebUrl(target))
        co_return std::nullopt;

    // A client of its own: no connection is shared with the API or kept after the probe. It and
    // its children (reply, watchdog) go with deleteLater, since the reply finishes inside their
    // own signals.
    auto* client = new QNetworkAccessManager();
    client->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request = net::request(target);
    request.setRawHeader("cache-control", "no-cache");
    // the bytes that crossed the line are counted, so no compressed body that Qt would inflate
    request.setRawHeader("accept-encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false); // one request, its own connection

    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer openDeadline(time::scaled(timing::kLineProbeOpen));
    QNetworkReply* reply = client->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    auto* watchdog = new QTimer(client);
    makePrecise(*watchdog);
    QObject::connect(watchdog, &QTimer::timeout, reply, &QNetworkReply::abort);
    const auto arm = [watchdog](milliseconds limit) { watchdog->start(std::max(limit, milliseconds(1))); };
    const auto armWithinOpen = [&](milliseconds limit) {
        arm(std::min(limit, milliseconds(std::max<qint64>(openDeadline.remainingTime(), 0))));
    };

    qint64 bytes = 0;
    qint64 firstByteMs = 0;
    bool sawFirstByte = false;
    bool refused = false; // answered, but not with 200
    const auto drain = [&] {
        if (!reply->isOpen())
            return;
        for (qint64 n = reply->skip(kReadBufferBytes); n > 0; n = reply->skip(kReadBufferBytes))
            bytes += n;
    };
    QObject frame; // receiver of the handlers below, which use this coroutine's locals
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &frame,
                     [&] { armWithinOpen(time::scaled(timing::kLineProbeConnect)); });
    QObject::connect(reply, &QNetworkReply::requestSent, &frame,
                     [&] { arm(time::scaled(timing::kLineProbeHead)); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &frame, [&] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != kStatusOk) {
            refused = true;
            // not from inside Qt's own delivery of the head, which may still report the status
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        arm(time::scaled(timing::kLineProbeSilence));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &frame, [&] {
        if (!sawFirstByte && reply->bytesAvailable() > 0) {
            sawFirstByte = true;
            firstByteMs = clock.elapsed();
        }
        drain();
        arm(time::scaled(timing::kLineProbeSilence));
    });
    armWithinOpen(time::scaled(timing::kLineProbeOpen));
    // A trickle within the silence limit would otherwise keep the probe, and with it the whole
    // measurement, running for ever.
    auto* whole = new QTimer(client);
    makePrecise(*whole);
    QObject::connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole->start(time::scaled(timing::kLineProbeWhole));

    co_await reply;
    watchdog->stop();
    whole->stop();
    const qint64 totalMs = clock.elapsed();
    drain(); // what is still buffered belongs to the body too
    const bool complete = !refused && reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kStatusOk;
    QObject::disconnect(reply, nullptr, &frame, nullptr);
    client->deleteLater(); // takes the reply along and closes the connection
    if (!complete)
        co_return std::nullopt;
    co_return statOf(bytes, firstByteMs, totalMs);
}

QCoro::Task<ProbeMap> Probe::many(QStringList urls) {
    ProbeMap result;
    if (urls.isEmpty())
        co_return result;
    urls.removeDuplicates();
    const std::vector<std::optional<ProbeStat>> stats = co_await each(urls);
    for (qsizetype i = 0; i < urls.size(); ++i)
        result.insert(urls[i], stats[static_cast<size_t>(i)]);
    co_return result;
}

QCoro::Task<std::vector<std::optional<ProbeStat>>> Probe::each(QStringList urls) {
    std::vector<std::optional<ProbeStat>> stats;
    stats.reserve(static_cast<size_t>(urls.size()));
    const QDeadlineTimer deadline(time::scaled(timing::kLineProbeBudget));
    for (const QString& url : urls) {
        std::optional<ProbeStat> stat;
        if (!deadline.hasExpired())
            stat = co_await once(url);
        stats.push_back(stat);
    }
    co_return stats;
}

} // namespace kes
