#include "app/services/updates/update_check.h"
#include "app/services/updates/update_version.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using kes::UpdateInfo;

namespace {
// JSON written with single quotes, so the cases read without escapes.
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class UpdateVersionTest : public QObject {
    Q_OBJECT
  private slots:
    void isNewer_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "1.2.31" << false;
        QTest::newRow("patch up") << "1.2.32" << true;
        QTest::newRow("minor up, shorter") << "1.3" << true;
        QTest::newRow("shorter, lower") << "1.2" << false;
        QTest::newRow("extra piece") << "1.2.31.1" << true;
        QTest::newRow("text piece counts 0") << "1.2.31-beta" << false;
        QTest::newRow("plus separator") << "2.0.0+5" << true;
        QTest::newRow("letter before digits") << "v1.3.0" << false;
        QTest::newRow("trimmed pieces") << "  1.3  " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("major down") << "0.9.99" << false;
        QTest::newRow("numeric not lexical") << "1.10" << true;
        QTest::newRow("huge piece is not a number") << "99999999999999999999999.0" << false;
        QTest::newRow("trailing zero pieces") << "1.2.31.0.0" << false;
    }
    void isNewer() {
        QFETCH(QString, version);
        QFETCH(bool, newer);
        QCOMPARE(kes::update::isNewer(version, QStringLiteral("1.2.31")), newer);
    }

    void safeVersionNames_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "1.2.32" << true;
        QTest::newRow("build and pre") << "2.0.0-rc1+build.7" << true;
        QTest::newRow("parent path") << "../../x" << false;
        QTest::newRow("backslash") << "1.3\\..\\x" << false;
        QTest::newRow("drive colon") << "C:1.3" << false;
        QTest::newRow("space") << "1.3 " << false;
        QTest::newRow("cjk") << "1.3版" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absurdly long") << QString(200, QChar('1')) << false;
    }
    void safeVersionNames() {
        QFETCH(QString, version);
        QFETCH(bool, safe);
        QCOMPARE(kes::update::isSafeVersionName(version), safe);
    }

    void offeredUpdate_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<bool>("portable");

        const QByteArray both =
            json("{'ok':true,'version':'1.2.32',"
                 "'windows':{'url':'https://h/Kestrel-Setup.exe','size':3000000,'md5':'AB12'},"
                 "'windows_zip':{'url':'https://h/Kestrel.zip','size':2000000.9,'md5':'cd34'}}");
        QTest::newRow("installed takes the installer")
            << both << true << true << "https://h/Kestrel-Setup.exe" << qint64(3000000) << "AB12" << false;
        QTest::newRow("portable takes the zip, size cut")
            << both << false << true << "https://h/Kestrel.zip" << qint64(2000000) << "cd34" << true;
        QTest::newRow("portable without zip url gets the installer")
            << json("{'ok':true,'version':'1.3','windows':{'url':'https://h/s.exe','size':5,'md5':'x'},"
                    "'windows_zip':{'size':9}}")
            << false << true << "https://h/s.exe" << qint64(5) << "x" << false;
        QTest::newRow("empty installer url means nothing, even with a zip")
            << json(
                   "{'ok':true,'version':'1.3','windows':{'url':''},'windows_zip':{'url':'https://h/z.zip'}}")
            << false << false << "" << qint64(0) << "" << false;
        QTest::newRow("missing windows means nothing")
            << json("{'ok':true,'version':'1.3'}") << true << false << "" << qint64(0) << "" << false;
        QTest::newRow("not newer")
            << json("{'ok':true,'version':'1.2.31','windows':{'url':'https://h/s.exe'}}") << true << false
            << "" << qint64(0) << "" << false;
        QTest::newRow("ok must be true itself")
            << json("{'ok':'true','version':'1.3','windows':{'url':'https://h/s.exe'}}") << true << false
            << "" << qint64(0) << "" << false;
        QTest::newRow("version as a number")
            << json("{'ok':true,'version':2,'windows':{'url':'https://h/s.exe','size':'12','md5':''}}")
            << true << true << "https://h/s.exe" << qint64(0) << "" << false;
        QTest::newRow("hostile version gives no update")
            << json("{'ok':true,'version':'9.9/../../x','windows':{'url':'https://h/s.exe'}}") << true
            << false << "" << qint64(0) << "" << false;
        QTest::newRow("version with backslash")
            << json("{'ok':true,'version':'9.9\\\\..\\\\x','windows':{'url':'https://h/s.exe'}}") << true
            << false << "" << qint64(0) << "" << false;
        QTest::newRow("plain http package refused")
            << json("{'ok':true,'version':'1.3','windows':{'url':'http://h/s.exe'}}") << true << false << ""
            << qint64(0) << "" << false;
        QTest::newRow("plain http zip falls back to the installer")
            << json("{'ok':true,'version':'1.3','windows':{'url':'https://h/s.exe'},"
                    "'windows_zip':{'url':'http://h/z.zip'}}")
            << false << true << "https://h/s.exe" << qint64(0) << "" << false;
        QTest::newRow("negative size counts 0")
            << json("{'ok':true,'version':'1.3','windows':{'url':'https://h/s.exe','size':-5}}") << true
            << true << "https://h/s.exe" << qint64(0) << "" << false;
        QTest::newRow("windows not an object")
            << json("{'ok':true,'version':'1.3','windows':'https://h/s.exe'}") << true << false << ""
            << qint64(0) << "" << false;
    }
    void offeredUpdate() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, installed);
        QFETCH(bool, offered);
        const QJsonObject obj = QJsonDocument::fromJson(answer).object();
        QVERIFY(!obj.isEmpty());
        const std::optional<UpdateInfo> info =
            kes::update::offeredUpdate(obj, installed, QStringLiteral("1.2.31"));
        QCOMPARE(info.has_value(), offered);
        if (!info)
            return;
        QFETCH(QString, url);
        QFETCH(qint64, size);
        QFETCH(QString, md5);
        QFETCH(bool, portable);
        QCOMPARE(info->url, url);
        QCOMPARE(info->size, size);
        QCOMPARE(info->md5.value_or(QString()), md5);
        QCOMPARE(info->portable, portable);
    }

    void announcedSha256IsKept() {
        const auto info = kes::update::offeredUpdate(
            QJsonDocument::fromJson(json("{'ok':true,'version':'1.3','windows':{'url':'https://h/"
                                         "s.exe','md5':'a','sha256':'BEEF'}}"))
                .object(),
            true, QStringLiteral("1.2.31"));
        QVERIFY(info);
        QCOMPARE(info->sha256.value_or(QString()), QStringLiteral("BEEF"));
        QCOMPARE(info->version, QStringLiteral("1.3"));
    }

    void installedCopyHasTheUninstaller() {
        QTemporaryDir dir;
        QVERIFY(!kes::update::isInstalledIn(dir.path()));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("unins000.exe"))); // a folder of that name is not it
        QVERIFY(!kes::update::isInstalledIn(dir.path()));
        QTemporaryDir dir2;
        QFile f(dir2.filePath(QStringLiteral("unins000.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(kes::update::isInstalledIn(dir2.path()));
        QVERIFY(!kes::update::isInstalledIn(QString()));
    }
};

QTEST_GUILESS_MAIN(UpdateVersionTest)
#include "update_version_test.moc"
