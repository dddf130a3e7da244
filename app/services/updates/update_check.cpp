#include "app/services/updates/update_check.h"

#include "app/services/net/reply.h"
#include "app/services/updates/update_version.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QUrl>
#include <cmath>

namespace kes::update {

using reply::textOf;

namespace {

// Announced bytes: a number cut to its whole part; anything else, or a size that no file can
// have, counts as 0.
qint64 sizeOf(const QJsonValue& v) {
    if (!v.isDouble())
        return 0;
    const double d = std::trunc(v.toDouble());
    if (!(d > 0) || d > 9.0e15)
        return 0;
    return static_cast<qint64>(d);
}

std::optional<QString> digestOf(const QJsonValue& v) {
    const QString t = textOf(v).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Packages are fetched over verified TLS only.
bool isFetchable(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

UpdateInfo infoFrom(const QString& version, const QJsonObject& package, bool portable) {
    UpdateInfo info;
    info.version = version;
    info.url = textOf(package.value(QLatin1String("url")));
    info.size = sizeOf(package.value(QLatin1String("size")));
    info.md5 = digestOf(package.value(QLatin1String("md5")));
    info.sha256 = digestOf(package.value(QLatin1String("sha256")));
    info.portable = portable;
    return info;
}

} // namespace

std::optional<UpdateInfo> offeredUpdate(const QJsonObject& answer, bool installed, const QString& current) {
    if (!reply::isOk(answer))
        return std::nullopt;
    const QString version = textOf(answer.value(QLatin1String("version")));
    if (version.isEmpty() || !isSafeVersionName(version) || !isNewer(version, current))
        return std::nullopt;

    const QJsonObject windows = answer.value(QLatin1String("windows")).toObject();
    const QString url = textOf(windows.value(QLatin1String("url")));
    if (url.isEmpty())
        return std::nullopt;

    if (!installed) {
        const QJsonObject zip = answer.value(QLatin1String("windows_zip")).toObject();
        const QString zipUrl = textOf(zip.value(QLatin1String("url")));
        if (!zipUrl.isEmpty() && isFetchable(zipUrl))
            return infoFrom(version, zip, true);
    }
    if (!isFetchable(url))
        return std::nullopt;
    return infoFrom(version, windows, false);
}

bool isInstalledIn(const QString& dir) {
    if (dir.isEmpty())
        return false;
    return QFileInfo(QDir(dir).filePath(QStringLiteral("unins000.exe"))).isFile();
}

} // namespace kes::update
