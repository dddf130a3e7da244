#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/shell/proxy_config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kesctl {

namespace {
// The line's id names the files, so it must be a plain file name.
bool plainName(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,63}$"));
    return plain.match(id).hasMatch();
}

// Owner-only from the start: the tunnel configuration holds the device's private key.
bool writePrivate(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(bytes) == bytes.size() && f.flush();
}

QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("config");
    const QString id = c.args[0];
    if (!plainName(id))
        co_return refuse(c, QStringLiteral("a line id is letters, digits, '.', '_' and '-', not ") + id);
    const QDir folder(c.args.value(1, QStringLiteral(".")));
    if (!folder.exists()) {
        printFailure(cmd, QStringLiteral("no such folder: ") + folder.path());
        co_return kFailed;
    }
    if (!kes::Store::token()) {
        printNotSignedIn(cmd);
        co_return kFailed;
    }
    const QJsonObject reply = co_await kes::Api::connectNode(id);
    if (!kes::reply::isOk(reply)) {
        printReplyFailure(cmd, reply);
        co_return kFailed;
    }
    const QString conf = kes::reply::textOf(reply.value(QLatin1String("conf")));
    if (conf.isEmpty()) {
        printFailure(cmd, QStringLiteral("the service sent no tunnel configuration for ") + id);
        co_return kFailed;
    }
    const QString confPath = folder.absoluteFilePath(id + QStringLiteral(".conf"));
    if (!writePrivate(confPath, conf.toUtf8())) {
        printFailure(cmd, QStringLiteral("cannot write ") + confPath);
        co_return kFailed;
    }
    QJsonObject line{{QStringLiteral("ok"), true},
                     {QStringLiteral("node"), id},
                     {QStringLiteral("mode"), reply.value(QLatin1String("mode"))},
                     {QStringLiteral("tunnel_conf"), confPath},
                     {QStringLiteral("proxy_conf"), QJsonValue()}};
    const QJsonValue fallback = reply.value(QLatin1String("fallback"));
    if (!fallback.isUndefined() && !fallback.isNull()) {
        QByteArray proxy;
        try {
            proxy = kes::proxyConfigFromFallback(fallback);
        } catch (const kes::FallbackError& e) {
            printFailure(cmd, QStringLiteral("the service's fallback for %1 is unusable: %2")
                                  .arg(id, QString::fromStdString(e.what())));
            co_return kFailed;
        }
        const QString proxyPath = folder.absoluteFilePath(id + QStringLiteral("-proxy.json"));
        if (!writePrivate(proxyPath, proxy)) {
            printFailure(cmd, QStringLiteral("cannot write ") + proxyPath);
            co_return kFailed;
        }
        line.insert(QStringLiteral("proxy_conf"), proxyPath);
    }
    printLine(cmd, line);
    co_return kOk;
}
} // namespace

Command cmd_config() {
    return {"config", "<id> [folder]",
            "ask the service for a line as a connect does, and write what it hands out: the tunnel "
            "configuration to <id>.conf and, when it offers the TCP fallback, the proxy configuration "
            "built from it to <id>-proxy.json (folder: the current one); for kes-host",
            &run};
}

} // namespace kesctl
