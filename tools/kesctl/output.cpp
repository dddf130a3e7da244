#include "tools/kesctl/output.h"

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

void note(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace kesctl
