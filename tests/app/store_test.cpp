#include "app/services/preference_file.h"
#include "app/services/store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using kes::PreferenceFile;
using kes::Store;

namespace {
const QString kPrefs = QStringLiteral("kes_prefs.json");
const QString kKey = QStringLiteral("kes_secret.key");
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions ownPermissions(const QString& path) {
    // ReadUser/WriteUser mirror the owner bits for the owner; compare the owner/group/other bits only.
    return QFile::permissions(path) &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}
} // namespace

class StoreTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home_;

    QString prefsPath() const { return QDir(PreferenceFile::directory()).filePath(kPrefs); }
    QByteArray prefsBytes() const {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

  private slots:
    // Every case gets an empty per-user configuration folder of its own; the real one is never touched.
    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        qputenv("XDG_CONFIG_HOME", home_->path().toUtf8());
        QVERIFY(PreferenceFile::directory().startsWith(home_->path()));
        Store::setByteSource({});
    }
    void cleanup() { Store::setByteSource({}); }

    void freshDeviceIdIsStableLowercaseHex() {
        const QString id = Store::deviceId();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
        QCOMPARE(Store::deviceId(), id);
        QCOMPARE(PreferenceFile::read(QStringLiteral("kes_device")), std::optional<QString>(id));
        init(); // another installation draws another id
        QVERIFY(Store::deviceId() != id);
    }

    void emptyStoredDeviceIdIsReplaced() {
        PreferenceFile::write(QStringLiteral("kes_device"), QString());
        const QString id = Store::deviceId();
        QCOMPARE(id.size(), 32);
        QCOMPARE(Store::deviceId(), id);
    }

    void smallBytesArePadded() {
        Store::setByteSource([] {
            return std::array<quint8, 16>{0x0a, 0x00, 0xff, 0x01, 0x10, 0x0f, 0xab, 0x7f,
                                          0,    0,    0,    0,    0,    0,    0,    0x09};
        });
        QCOMPARE(Store::deviceId(), QStringLiteral("0a00ff01100fab7f0000000000000009"));
    }

    void tokenRoundTrips_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("plain") << QStringLiteral("tok_3f9a1c0e5b7d4e2f");
        QTest::newRow("empty stays stored") << QString();
        QTest::newRow("non-ascii") << QStringLiteral("令牌-🔑-é");
        QTest::newRow("long") << QString(4096, QLatin1Char('x'));
    }
    void tokenRoundTrips() {
        QFETCH(QString, token);
        QCOMPARE(Store::token(), std::nullopt);
        Store::setToken(token);
        QCOMPARE(Store::token(), std::optional<QString>(token));
        Store::setToken(std::nullopt);
        QCOMPARE(Store::token(), std::nullopt);
        Store::setToken(std::nullopt); // removing an absent key is no error
    }

    void tokenFileIsOwnerOnlyAndNotInClear() {
        const QString token = QStringLiteral("secret-token-0123456789");
        Store::setToken(token);
        Store::setNode(QStringLiteral("n1"));
        const QByteArray bytes = prefsBytes();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(token.toUtf8()));
        QVERIFY(!bytes.contains(token.toUtf8().toBase64()));
        QVERIFY(!bytes.contains(QByteArrayLiteral("0123456789")));
        QCOMPARE(ownPermissions(prefsPath()), kOwnerOnly);
        const QString keyPath = QDir(PreferenceFile::directory()).filePath(kKey);
        QVERIFY(QFile::exists(keyPath));
        QCOMPARE(ownPermissions(keyPath), kOwnerOnly);
    }

    void damagedTokenReadsAsNone() {
        Store::setToken(QStringLiteral("abc"));
        const auto sealed =
            QByteArray::fromBase64(PreferenceFile::read(QStringLiteral("kes_token"))->toLatin1());
        QByteArray flipped = sealed;
        flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 1);
        PreferenceFile::write(QStringLiteral("kes_token"), QString::fromLatin1(flipped.toBase64()));
        QCOMPARE(Store::token(), std::nullopt);
        PreferenceFile::write(QStringLiteral("kes_token"),
                              QStringLiteral("abc")); // clear text is not a sealed token
        QCOMPARE(Store::token(), std::nullopt);
        Store::setToken(QStringLiteral("abc"));
        QVERIFY(QFile::remove(QDir(PreferenceFile::directory()).filePath(kKey))); // key lost
        QCOMPARE(Store::token(), std::nullopt);
        Store::setToken(QStringLiteral("def")); // a new key is made
        QCOMPARE(Store::token(), std::optional<QString>(QStringLiteral("def")));
    }

    void loosenedKeyFileIsTightened() {
        Store::setToken(QStringLiteral("abc"));
        const QString keyPath = QDir(PreferenceFile::directory()).filePath(kKey);
        QVERIFY(QFile::setPermissions(keyPath, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(Store::token(), std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(ownPermissions(keyPath), kOwnerOnly);
    }

    void nodeRoundTrips() {
        Store::setNode(std::nullopt); // on a store without "kes_node"
        QCOMPARE(Store::currentNode(), std::nullopt);
        Store::setNode(QStringLiteral("hk-1"));
        QCOMPARE(Store::currentNode(), std::optional<QString>(QStringLiteral("hk-1")));
        Store::setNode(std::nullopt);
        QCOMPARE(Store::currentNode(), std::nullopt);
    }

    void logoutKeepsDeviceId() {
        const QString id = Store::deviceId();
        Store::setToken(QStringLiteral("t"));
        Store::setNode(QStringLiteral("n"));
        Store::logout();
        QCOMPARE(Store::token(), std::nullopt);
        QCOMPARE(Store::currentNode(), std::nullopt);
        QCOMPARE(Store::deviceId(), id);
    }

    void damagedPreferenceFileReadsAsEmpty() {
        Store::setNode(QStringLiteral("n"));
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"kes_node\": ");
        f.close();
        QCOMPARE(Store::currentNode(), std::nullopt);
        Store::setNode(QStringLiteral("m")); // and the next write mends it
        QCOMPARE(Store::currentNode(), std::optional<QString>(QStringLiteral("m")));
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "store_test.moc"
