#include "app/services/updates/update_scripts.h"

namespace kes::update {

namespace {
const QString kPowershell = QStringLiteral("powershell");

bool isQuote(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\'' || (u >= 0x2018 && u <= 0x201B);
}

QStringList commandArguments(const QString& command) {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"), command};
}
} // namespace

QString psQuote(const QString& path) {
    QString out;
    out.reserve(path.size() + 2);
    out += u'\'';
    for (QChar c : path) {
        out += c;
        if (isQuote(c))
            out += c;
    }
    out += u'\'';
    return out;
}

QString installerCommand(const QString& installer) {
    return QStringLiteral("Start-Process -FilePath ") + psQuote(installer) +
           QStringLiteral(" -ArgumentList '/VERYSILENT','/SUPPRESSMSGBOXES','/NORESTART','/CLOSEAPPLICATIONS'"
                          " -Verb RunAs");
}

Launch installerLaunch(const QString& installer) {
    return {kPowershell, commandArguments(installerCommand(installer))};
}

QString expandCommand(const QString& zip, const QString& dir) {
    return QStringLiteral("Expand-Archive -LiteralPath ") + psQuote(zip) +
           QStringLiteral(" -DestinationPath ") + psQuote(dir) + QStringLiteral(" -Force");
}

Launch expandLaunch(const QString& zip, const QString& dir) {
    return {kPowershell, commandArguments(expandCommand(zip, dir))};
}

QByteArray portableScript(const QString& expansionDir, const QString& appDir, const QString& separator) {
    const QString n = psQuote(expansionDir);
    const QString a = psQuote(appDir);
    const QString e = psQuote(appDir + separator + QStringLiteral("kestrel.exe"));
    const QStringList lines = {
        QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'"),
        QStringLiteral("Start-Sleep -Seconds 3"),
        QStringLiteral("Stop-Service 'WireGuardTunnel$kestrel' -Force"),
        QStringLiteral("Get-Process kestrel | Stop-Process -Force"),
        QStringLiteral("Start-Sleep -Seconds 1"),
        QStringLiteral("robocopy ") + n + u' ' + a + QStringLiteral(" /E /IS /IT /NFL /NDL /NJH /NJS"),
        QStringLiteral("Start-Process ") + e,
        QStringLiteral("Start-Sleep -Seconds 2"),
        QStringLiteral("Remove-Item ") + n + QStringLiteral(" -Recurse -Force"),
        QStringLiteral("Remove-Item $PSCommandPath -Force"),
    };
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

Launch scriptLaunch(const QString& scriptPath) {
    return {kPowershell,
            {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
             QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-File"), scriptPath}};
}

} // namespace kes::update
