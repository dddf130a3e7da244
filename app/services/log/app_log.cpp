#include "app/services/log/app_log.h"

#include "app/services/log/log_file.h"
#include "app/services/log/log_redact.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <memory>

namespace kes::logs {

namespace {
struct State {
    QMutex mutex;
    std::unique_ptr<LogFile> file;
    QStringList secrets;
    QtMessageHandler before = nullptr;
    QLoggingCategory::CategoryFilter filterBefore = nullptr;
    bool installed = false;
};

State& state() {
    static State s;
    return s;
}

constexpr QLatin1StringView kPrefix("kes.");

// Ours write information and up while the log runs; the others as the filter before says.
void filter(QLoggingCategory* category) {
    if (state().filterBefore)
        state().filterBefore(category);
    if (QLatin1StringView(category->categoryName()).startsWith(kPrefix))
        category->setEnabled(QtInfoMsg, true);
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    State& s = state();
    const QLatin1StringView category(context.category ? context.category : "");
    if (!category.startsWith(kPrefix)) {
        if (s.before)
            s.before(type, context, message);
        return;
    }
    QMutexLocker lock(&s.mutex);
    if (!s.file || s.file->closed())
        return;
    QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    line += QLatin1Char(' ') + category.mid(kPrefix.size()) + QLatin1Char(' ');
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        line += QStringLiteral("warning: ");
    QString text = redact(message, s.secrets);
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line += text + QLatin1Char('\n');
    s.file->write(line.toUtf8());
}
} // namespace

QString defaultDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Kestrel"));
}

void start(const QString& directory) {
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        s.file = std::make_unique<LogFile>(directory, QString(kAppLogStem));
    }
    if (!s.installed) {
        s.installed = true;
        s.before = qInstallMessageHandler(&handle);
        s.filterBefore = QLoggingCategory::installFilter(&filter);
    }
}

void stop() {
    State& s = state();
    if (s.installed) {
        QLoggingCategory::installFilter(s.filterBefore);
        qInstallMessageHandler(s.before);
        s.installed = false;
        s.before = nullptr;
        s.filterBefore = nullptr;
    }
    QMutexLocker lock(&s.mutex);
    s.file.reset();
}

void hide(const QString& secret) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!secret.isEmpty() && !s.secrets.contains(secret))
        s.secrets << secret;
}

void forget(const QString& secret) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.secrets.removeAll(secret);
}

QStringList files() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file ? s.file->files() : QStringList();
}

QString absence() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.file)
        return QStringLiteral("the library's log was not started");
    if (s.file->closed())
        return s.file->failure();
    return s.file->files().isEmpty() ? QStringLiteral("the library has written no line yet") : QString();
}

} // namespace kes::logs
