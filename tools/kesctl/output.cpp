#include "tools/kesctl/output.h"

#include "app/services/net/exchange_failure.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace kesctl {

namespace {
QJsonValue redact(const QJsonValue& v);

QJsonObject redact(QJsonObject o) {
    o.remove(QStringLiteral("token"));
    o.remove(QStringLiteral("password"));
    for (auto it = o.begin(); it != o.end(); ++it)
        *it = redact(it.value());
    return o;
}

QJsonValue redact(const QJsonValue& v) {
    if (v.isObject())
        return redact(v.toObject());
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray())
            out.append(redact(e));
        return out;
    }
    return v;
}
} // namespace

void printLine(const QString& command, QJsonObject fields) {
    QJsonObject line = redact(std::move(fields));
    line.insert(QStringLiteral("cmd"), command);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void printFailure(const QString& command, const QString& error, const QString& cause) {
    printFailure(command, error, cause, {});
}

void printFailure(const QString& command, const QString& error, const QString& cause, QJsonObject more) {
    more.insert(QStringLiteral("ok"), false);
    more.insert(QStringLiteral("error"), error);
    if (!cause.isEmpty())
        more.insert(QStringLiteral("cause"), cause);
    printLine(command, std::move(more));
    note(QStringLiteral("kesctl ") + command + QStringLiteral(": ") + (cause.isEmpty() ? error : cause));
}

QString networkCause(const QString& error) {
    if (error != kes::reply::kNetworkText && error != kes::reply::kTimeoutText)
        return {};
    const std::optional<kes::net::ExchangeFailure> failure = kes::net::lastFailure();
    return failure ? failure->text() : QString();
}

void printReplyFailure(const QString& command, const QJsonObject& reply) {
    const QString error = kes::reply::textOf(reply.value(QLatin1String("error")));
    if (!error.isEmpty())
        printFailure(command, error, networkCause(error));
    else if (!kes::Store::token())
        printNotSignedIn(command);
    else
        printFailure(command, QStringLiteral("refused by the service without a reason"));
}

void printNotSignedIn(const QString& command) {
    printFailure(command, QStringLiteral("not signed in"),
                 QStringLiteral("not signed in: no token is stored here; sign in with kesctl login <email>"));
}

void note(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kesctl
