#pragma once
// One HTTP exchange whose body must be a JSON object, with an optional time limit on the whole
// exchange and a cap on the body size. The HTTP status is not judged: any status with a JSON
// object body is an answer.
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkRequest>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kes::net {

// Bodies of API replies are small; a bigger one is refused, not buffered.
inline constexpr qint64 kMaxJsonBody = 8 * 1024 * 1024;

struct JsonExchange {
    enum class Outcome { Object, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    QJsonObject object; // when outcome == Object
};

enum class OnTimeLimit {
    Abandon, // leave the request running and drop its result when it ends
    Abort,   // cancel the request
};

// `body` empty with verb "GET"; `limit` already scaled (nullopt: no limit).
QCoro::Task<JsonExchange> exchangeJson(QNetworkAccessManager& client, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::optional<std::chrono::milliseconds> limit,
                                       OnTimeLimit onTimeLimit);

} // namespace kes::net
