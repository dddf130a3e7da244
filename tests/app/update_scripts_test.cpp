#include "app/services/updates/update_scripts.h"

#include <QTest>

using namespace kes::update;

class UpdateScriptsTest : public QObject {
    Q_OBJECT
  private slots:
    void quoting_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << R"(C:\Users\li\AppData\Local\Temp\Kestrel-1.2.32.exe)"
                               << R"('C:\Users\li\AppData\Local\Temp\Kestrel-1.2.32.exe')";
        QTest::newRow("single quote doubled") << R"(C:\Users\O'Neil\x)"
                                              << R"('C:\Users\O''Neil\x')";
        QTest::newRow("typographic quote doubled")
            << QStringLiteral("C:\\Users\\O’Neil") << QStringLiteral("'C:\\Users\\O’’Neil'");
        QTest::newRow("cjk kept") << QStringLiteral("C:\\用户\\张三") << QStringLiteral("'C:\\用户\\张三'");
        QTest::newRow("dollar and backtick stay literal") << "C:\\$a`b"
                                                          << "'C:\\$a`b'";
        QTest::newRow("empty") << ""
                               << "''";
    }
    void quoting() {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(psQuote(path), quoted);
    }

    void installerLaunchExact() {
        const Launch l =
            installerLaunch(QStringLiteral(R"(C:\Users\O'Neil\AppData\Local\Temp\Kestrel-1.2.32.exe)"));
        QCOMPARE(l.program, QStringLiteral("powershell"));
        const QStringList expected = {
            "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
            R"(Start-Process -FilePath 'C:\Users\O''Neil\AppData\Local\Temp\Kestrel-1.2.32.exe' )"
            R"(-ArgumentList '/VERYSILENT','/SUPPRESSMSGBOXES','/NORESTART','/CLOSEAPPLICATIONS' -Verb RunAs)"};
        QCOMPARE(l.arguments, expected);
    }

    void expandLaunchExact() {
        const Launch l = expandLaunch(QStringLiteral("C:\\Users\\张三\\Temp\\Kestrel-1.3.zip"),
                                      QStringLiteral("C:\\Users\\张三\\Temp\\kes-new-1700000000000"));
        const QStringList expected = {
            "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
            QStringLiteral("Expand-Archive -LiteralPath 'C:\\Users\\张三\\Temp\\Kestrel-1.3.zip' "
                           "-DestinationPath 'C:\\Users\\张三\\Temp\\kes-new-1700000000000' -Force")};
        QCOMPARE(l.program, QStringLiteral("powershell"));
        QCOMPARE(l.arguments, expected);
    }

    void scriptLaunchExact() {
        const Launch l = scriptLaunch(QStringLiteral(R"(C:\T\kes-update-17.ps1)"));
        const QStringList expected = {
            "-NoProfile", "-ExecutionPolicy",         "Bypass", "-WindowStyle", "Hidden",
            "-File",      R"(C:\T\kes-update-17.ps1)"};
        QCOMPARE(l.program, QStringLiteral("powershell"));
        QCOMPARE(l.arguments, expected);
    }

    void portableScriptBytes_data() {
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("quote in user folder")
            << R"(C:\Users\O'Neil\AppData\Local\Temp\kes-new-1700000000000)"
            << R"(C:\Users\O'Neil\Kestrel)"
            << QByteArray("\xEF\xBB\xBF"
                          "$ErrorActionPreference = 'SilentlyContinue'\n"
                          "Start-Sleep -Seconds 3\n"
                          "Stop-Service 'WireGuardTunnel$kestrel' -Force\n"
                          "Get-Process kestrel | Stop-Process -Force\n"
                          "Start-Sleep -Seconds 1\n"
                          "robocopy 'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\kes-new-1700000000000' "
                          "'C:\\Users\\O''Neil\\Kestrel' /E /IS /IT /NFL /NDL /NJH /NJS\n"
                          "Start-Process 'C:\\Users\\O''Neil\\Kestrel\\kestrel.exe'\n"
                          "Start-Sleep -Seconds 2\n"
                          "Remove-Item 'C:\\Users\\O''Neil\\AppData\\Local\\Temp\\kes-new-1700000000000' "
                          "-Recurse -Force\n"
                          "Remove-Item $PSCommandPath -Force\n");
        QTest::newRow("cjk folders")
            << QStringLiteral("C:\\Temp\\kes-new-5") << QStringLiteral("D:\\红隼\\加速器")
            << QByteArray("\xEF\xBB\xBF"
                          "$ErrorActionPreference = 'SilentlyContinue'\n"
                          "Start-Sleep -Seconds 3\n"
                          "Stop-Service 'WireGuardTunnel$kestrel' -Force\n"
                          "Get-Process kestrel | Stop-Process -Force\n"
                          "Start-Sleep -Seconds 1\n"
                          "robocopy 'C:\\Temp\\kes-new-5' '"
                          "D:\\\xE7\xBA\xA2\xE9\x9A\xBC\\\xE5\x8A\xA0\xE9\x80\x9F\xE5\x99\xA8"
                          "' /E /IS /IT /NFL /NDL /NJH /NJS\n"
                          "Start-Process '"
                          "D:\\\xE7\xBA\xA2\xE9\x9A\xBC\\\xE5\x8A\xA0\xE9\x80\x9F\xE5\x99\xA8\\kestrel.exe'\n"
                          "Start-Sleep -Seconds 2\n"
                          "Remove-Item 'C:\\Temp\\kes-new-5' -Recurse -Force\n"
                          "Remove-Item $PSCommandPath -Force\n");
    }
    void portableScriptBytes() {
        QFETCH(QString, expansion);
        QFETCH(QString, app);
        QFETCH(QByteArray, expected);
        const QByteArray script = portableScript(expansion, app, QStringLiteral("\\"));
        QCOMPARE(script, expected);
        QVERIFY(script.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(script.count('\n'), 10);
        QVERIFY(!script.contains('\r'));
    }
};

QTEST_GUILESS_MAIN(UpdateScriptsTest)
#include "update_scripts_test.moc"
