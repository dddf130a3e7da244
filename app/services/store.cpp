#include "app/services/store.h"

#include "app/platform/secret_box.h"
#include "app/services/log/app_log.h"
#include "app/services/preference_file.h"
#include "app/services/store_error.h"

#include <QRandomGenerator>

namespace kes {

namespace {
const QString kToken = QStringLiteral("kes_token");
const QString kNode = QStringLiteral("kes_node");
const QString kDevice = QStringLiteral("kes_device");

Store::ByteSource& byteSource() {
    static Store::ByteSource source;
    return source;
}

std::array<quint8, 16> systemBytes() {
    std::array<quint8, 16> bytes{};
    for (auto& b : bytes)
        b = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
    return bytes;
}
} // namespace

std::optional<QString> Store::token() {
    const auto stored = PreferenceFile::read(kToken);
    if (!stored)
        return std::nullopt;
    // A token that no longer opens (key lost, value damaged) is as good as none: sign in again.
    const auto plain = secret::open(QByteArray::fromBase64(stored->toLatin1()), PreferenceFile::directory());
    if (!plain)
        return std::nullopt;
    const QString token = QString::fromUtf8(*plain);
    logs::hide(token);
    return token;
}

void Store::setToken(std::optional<QString> token) {
    if (!token) {
        PreferenceFile::write(kToken, std::nullopt);
        return;
    }
    const auto sealed = secret::seal(token->toUtf8(), PreferenceFile::directory());
    if (!sealed)
        throw StoreError(QStringLiteral("the token cannot be protected on this system"));
    logs::hide(*token);
    PreferenceFile::write(kToken, QString::fromLatin1(sealed->toBase64()));
}

std::optional<QString> Store::currentNode() {
    return PreferenceFile::read(kNode);
}

void Store::setNode(std::optional<QString> node) {
    PreferenceFile::write(kNode, node);
}

QString Store::deviceId() {
    if (auto stored = PreferenceFile::read(kDevice); stored && !stored->isEmpty())
        return *stored;
    const auto bytes = byteSource() ? byteSource()() : systemBytes();
    QString id;
    id.reserve(32);
    for (quint8 b : bytes)
        id += QStringLiteral("%1").arg(static_cast<uint>(b), 2, 16, QLatin1Char('0'));
    PreferenceFile::write(kDevice, id);
    return id;
}

void Store::logout() {
    setToken(std::nullopt);
    setNode(std::nullopt);
}

void Store::setByteSource(ByteSource source) {
    byteSource() = std::move(source);
}

} // namespace kes
