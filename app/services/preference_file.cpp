#include "app/services/preference_file.h"

#include "app/services/store_error.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace kes {

namespace {
// Preferences are a handful of short texts; anything bigger is not ours.
constexpr qint64 kMaxFileSize = 1 << 20;

QString filePath() {
    return QDir(PreferenceFile::directory()).filePath(QStringLiteral("kes_prefs.json"));
}

QJsonObject load() {
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return {};
    return QJsonDocument::fromJson(f.readAll()).object(); // a damaged file reads as empty
}
} // namespace

// A folder of its own: on Windows the generic configuration folder is %LOCALAPPDATA%, whose
// Kestrel folder is the component directory.
QString PreferenceFile::directory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Kestrel/prefs"));
}

std::optional<QString> PreferenceFile::read(const QString& key) {
    const QJsonValue v = load().value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

void PreferenceFile::write(const QString& key, const std::optional<QString>& value) {
    QJsonObject all = load();
    if (value)
        all.insert(key, *value);
    else if (all.contains(key))
        all.remove(key);
    else
        return; // removing an absent key changes nothing

    if (!QDir().mkpath(directory()))
        throw StoreError(QStringLiteral("cannot create %1").arg(directory()));
    QSaveFile f(filePath());
    if (!f.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("cannot write %1: %2").arg(filePath(), f.errorString()));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    if (!f.commit())
        throw StoreError(QStringLiteral("cannot write %1: %2").arg(filePath(), f.errorString()));
}

} // namespace kes
