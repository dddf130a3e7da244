#include "app/services/preference_file.h"
#include "app/services/preferences.h"
#include "app/services/store_error.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using kes::PreferenceFile;
using kes::Preferences;

namespace {
QString prefsPath() {
    return QDir(PreferenceFile::directory()).filePath(QStringLiteral("kes_prefs.json"));
}
void writeRaw(const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(PreferenceFile::directory()));
    QFile f(prefsPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QJsonObject stored() {
    QFile f(prefsPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
} // namespace

// The desktop preferences as the file holds them: defaults for whatever is missing or wrong,
// writes that keep the rest of the file, and every instance hearing every change.
class PreferencesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home_;

  private slots:
    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        qputenv("XDG_CONFIG_HOME", home_->path().toUtf8());
    }

    void defaultsWithoutAFile() {
        const Preferences p;
        QCOMPARE(p.closeAction(), QStringLiteral("quit"));
        QVERIFY(!p.closeToTray());
        QVERIFY(!p.autostart());
        QVERIFY(!p.autoConnect());
        QCOMPARE(p.appearance(), QStringLiteral("light"));
        QCOMPARE(Preferences::names(),
                 QStringList({"close_action", "autostart", "auto_connect", "appearance"}));
        QVERIFY(!QFile::exists(prefsPath())); // reading writes nothing
    }

    void storedValueReads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reads");
        QTest::newRow("good close") << QByteArray(R"({"kes_close_action":"tray"})") << "close_action" << "tray";
        QTest::newRow("good look") << QByteArray(R"({"kes_appearance":"system"})") << "appearance" << "system";
        QTest::newRow("good switch") << QByteArray(R"({"kes_auto_connect":"on"})") << "auto_connect" << "on";
        QTest::newRow("unknown look") << QByteArray(R"({"kes_appearance":"sepia"})") << "appearance" << "light";
        QTest::newRow("case differs") << QByteArray(R"({"kes_close_action":"Tray"})") << "close_action" << "quit";
        QTest::newRow("empty text") << QByteArray(R"({"kes_autostart":""})") << "autostart" << "off";
        QTest::newRow("a number") << QByteArray(R"({"kes_autostart":1})") << "autostart" << "off";
        QTest::newRow("a bool") << QByteArray(R"({"kes_auto_connect":true})") << "auto_connect" << "off";
        QTest::newRow("damaged file") << QByteArray(R"({"kes_appearance":"dark")") << "appearance" << "light";
        QTest::newRow("not an object") << QByteArray(R"(["dark"])") << "appearance" << "light";
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4) << "close_action" << "quit";
    }
    void storedValueReads() {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, reads);
        writeRaw(file);
        QCOMPARE(Preferences::value(name), std::optional<QString>(reads));
    }

    // A folder where the file should be cannot be read, even by root.
    void unreadableFileReadsAsDefaults() {
        QVERIFY(QDir().mkpath(prefsPath()));
        QCOMPARE(Preferences::value("appearance"), std::optional<QString>("light"));
        QCOMPARE(Preferences::value("close_action"), std::optional<QString>("quit"));
        QCOMPARE(Preferences::value("autostart"), std::optional<QString>("off"));
    }

    // A change rewrites a bad value and leaves every other key, of any kind, as it was.
    void writeKeepsTheRestOfTheFile() {
        writeRaw(R"({"kes_token":"sealed:abc","kes_node":"jp-1","kes_appearance":"sepia","other":{"n":3},"count":7})");
        Preferences p;
        p.setAppearance(QStringLiteral("dark"));
        p.setAutoConnect(true);
        const QJsonObject after = stored();
        QCOMPARE(after.value("kes_appearance").toString(), QStringLiteral("dark"));
        QCOMPARE(after.value("kes_auto_connect").toString(), QStringLiteral("on"));
        QCOMPARE(after.value("kes_token").toString(), QStringLiteral("sealed:abc"));
        QCOMPARE(after.value("kes_node").toString(), QStringLiteral("jp-1"));
        QCOMPARE(after.value("other").toObject().value("n").toInt(), 3);
        QCOMPARE(after.value("count").toInt(), 7);
        QCOMPARE(after.size(), 6);
        QCOMPARE(p.appearance(), QStringLiteral("dark"));
        QVERIFY(p.autoConnect());
    }

    // The same value over a bad one is still written, so the file holds a good one afterwards.
    void defaultOverAnUnknownValueIsWritten() {
        writeRaw(R"({"kes_close_action":"minimise"})");
        QVERIFY(Preferences::setValue("close_action", "quit"));
        QCOMPARE(stored().value("kes_close_action").toString(), QStringLiteral("quit"));
    }

    void refusedValuesWriteNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("unknown name") << "theme" << "dark";
        QTest::newRow("value of another") << "appearance" << "tray";
        QTest::newRow("switch as bool word") << "autostart" << "true";
        QTest::newRow("empty") << "close_action" << "";
        QTest::newRow("file key as name") << "kes_appearance" << "dark";
    }
    void refusedValuesWriteNothing() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        writeRaw(R"({"kes_appearance":"system"})");
        QVERIFY(!Preferences::setValue(name, value));
        QCOMPARE(stored(), QJsonDocument::fromJson(R"({"kes_appearance":"system"})").object());
        Preferences p;
        p.setAppearance(QStringLiteral("tray")); // through the property too
        QCOMPARE(p.appearance(), QStringLiteral("system"));
    }

    void everyInstanceHearsAChange() {
        Preferences page, tray;
        QSignalSpy look(&tray, &Preferences::appearanceChanged);
        QSignalSpy close(&tray, &Preferences::closeActionChanged);
        QSignalSpy start(&tray, &Preferences::autostartChanged);
        page.setAppearance(QStringLiteral("dark"));
        QCOMPARE(look.count(), 1);
        QCOMPARE(tray.appearance(), QStringLiteral("dark"));
        page.setAppearance(QStringLiteral("dark")); // no change, no signal
        QCOMPARE(look.count(), 1);
        QVERIFY(Preferences::setValue("close_action", "tray")); // as kesctl writes in-process
        QCOMPARE(close.count(), 1);
        QVERIFY(tray.closeToTray());
        QCOMPARE(start.count(), 0);
    }

    void failedWriteKeepsTheValueAndSaysWhy() {
        const QString dir = PreferenceFile::directory();
        QVERIFY(QDir().mkpath(QFileInfo(dir).path()));
        QFile blocker(dir); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences p;
        QSignalSpy failed(&p, &Preferences::writeFailed);
        QSignalSpy back(&p, &Preferences::autostartChanged);
        p.setAutostart(true);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(back.count(), 1); // a switch that moved ahead moves back
        QVERIFY(!p.autostart());
        QVERIFY_THROWS_EXCEPTION(kes::StoreError, Preferences::setValue("autostart", "on"));
    }

    void choicesAsThePageShowsThem() {
        const auto labels = [](const QVariantList& choices) {
            QStringList out;
            for (const QVariant& c : choices)
                out << c.toMap().value("value").toString() + "=" + c.toMap().value("label").toString();
            return out;
        };
        QCOMPARE(labels(Preferences::closeActionChoices()), QStringList({"quit=退出程序", "tray=最小化到托盘"}));
        QCOMPARE(labels(Preferences::appearanceChoices()),
                 QStringList({"light=浅色", "dark=深色", "system=跟随系统"}));
        QCOMPARE(Preferences::valuesOf("autostart"), QStringList({"off", "on"}));
        QVERIFY(Preferences::valuesOf("nothing").isEmpty());
        QVERIFY(!Preferences::value("nothing"));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "preferences_test.moc"
