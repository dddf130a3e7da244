#include "app/services/log/diagnostics.h"

#include "app/build_settings.h"
#include "app/services/log/app_log.h"
#include "app/services/log/diagnostic_notes.h"
#include "app/services/log/log_redact.h"
#include "app/services/log/zip_writer.h"
#include "app/services/vpn_channel.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>

namespace kes::diag {

namespace {
// A rotated log holds at most this; a bigger file is not ours to send.
constexpr qint64 kMaxLogFile = 4 << 20;

struct LogSet {
    QString side; // "library", "host"
    QStringList files;
    QString absence;
};

QCoro::Task<LogSet> hostLogs() {
    vpn::Call call = vpn::call::plain(vpn::Method::LogFiles);
    const auto answer =
        co_await vpnChannel().invoke(std::move(call), time::scaled(timing::kDiagnosticsHostLog));
    LogSet set{QStringLiteral("host"), {}, {}};
    const Value::Map* map = answer && answer->isSuccess() ? answer->value.asMap() : nullptr;
    if (!map) {
        set.absence = QStringLiteral("the host did not name its log files");
        co_return set;
    }
    for (const auto& [key, value] : *map) {
        const std::string* name = key.asText();
        if (!name)
            continue;
        if (*name == vpn::key::kAbsence && value.asText())
            set.absence = QString::fromStdString(*value.asText());
        if (*name == vpn::key::kFiles && value.asList())
            for (const Value& f : *value.asList())
                if (f.asText())
                    set.files << QString::fromStdString(*f.asText());
    }
    co_return set;
}

// A log file's text with each line redacted once more (the host's is written without the
// library's list of secrets).
std::optional<QByteArray> readLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLogFile)
        return std::nullopt;
    QByteArray out;
    const QStringList none;
    while (!f.atEnd())
        out += logs::redact(QString::fromUtf8(f.readLine()), none).toUtf8();
    return out;
}

QJsonObject versions() {
    return {{QStringLiteral("program"),
             QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1) + QLatin1Char(' ') +
                 (QCoreApplication::applicationVersion().isEmpty() ? settings::appVersion()
                                                                   : QCoreApplication::applicationVersion())},
            {QStringLiteral("library"), settings::appVersion()},
            {QStringLiteral("qt"), QString::fromLatin1(qVersion())},
            {QStringLiteral("os"), QSysInfo::prettyProductName()},
            {QStringLiteral("kernel"), QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()},
            {QStringLiteral("cpu"), QSysInfo::currentCpuArchitecture()}};
}

QJsonValue figure(const std::optional<double>& ms) {
    return ms ? QJsonValue(*ms) : QJsonValue();
}

QJsonObject state(const Notes& n) {
    QJsonArray measured;
    for (const NotedMeasurement& m : n.measurements)
        measured.append(QJsonObject{{QStringLiteral("line"), m.line},
                                    {QStringLiteral("echo_ms"), figure(m.echoMs)},
                                    {QStringLiteral("probe_ms"), figure(m.probeMs)}});
    QJsonArray toasts;
    for (const NotedToast& t : n.toasts)
        toasts.append(QJsonObject{{QStringLiteral("at"), t.at.toString(Qt::ISODateWithMs)},
                                  {QStringLiteral("text"), t.text}});
    return {{QStringLiteral("line"), n.line.isEmpty() ? QJsonValue() : QJsonValue(n.line)},
            {QStringLiteral("measured_at"),
             n.measuredAt.isValid() ? QJsonValue(n.measuredAt.toString(Qt::ISODateWithMs)) : QJsonValue()},
            {QStringLiteral("measurements"), measured},
            {QStringLiteral("toasts"), toasts}};
}
} // namespace

QString suggestedFileName() {
    return QStringLiteral("kestrel-diagnostics-%1.zip")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QCoro::Task<std::optional<QString>> writeDiagnostics(QString path) {
    QList<LogSet> sets{{QStringLiteral("library"), logs::files(), logs::absence()}};
    sets.append(co_await hostLogs());

    ZipWriter zip;
    QJsonObject logsSeen;
    for (const LogSet& set : sets) {
        QJsonArray names;
        QString absence = set.absence;
        for (const QString& file : set.files) {
            const QString name = set.side + QLatin1Char('/') + QFileInfo(file).fileName();
            if (std::optional<QByteArray> text = readLog(file)) {
                zip.add(name, *text);
                names.append(name);
            } else if (absence.isEmpty()) {
                absence = QStringLiteral("%1 could not be read").arg(QFileInfo(file).fileName());
            }
        }
        QJsonObject seen{{QStringLiteral("files"), names}};
        if (!absence.isEmpty())
            seen.insert(QStringLiteral("absence"), absence);
        logsSeen.insert(set.side, seen);
    }
    QJsonObject report = state(notes());
    report.insert(QStringLiteral("written_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("versions"), versions());
    report.insert(QStringLiteral("logs"), logsSeen);
    const QStringList none;
    zip.add(QStringLiteral("diagnostics.json"),
            logs::redact(QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented)), none)
                .toUtf8());

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        co_return QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString());
    out.write(zip.finish());
    if (!out.commit())
        co_return QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString());
    co_return std::nullopt;
}

} // namespace kes::diag
