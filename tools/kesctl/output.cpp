#include "tools/kesctl/output.h"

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

void printFailure(const QString& command, const QString& error) {
    printLine(command, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}

void printReplyFailure(const QString& command, const QJsonObject& reply) {
    const QString error = kes::reply::textOf(reply.value(QLatin1String("error")));
    if (!error.isEmpty())
        printFailure(command, error);
    else if (!kes::Store::token())
        printFailure(command, QStringLiteral("not signed in"));
    else
        printFailure(command, QStringLiteral("refused by the service without a reason"));
}

void note(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace kesctl
