// One road through the real root, offscreen, against the devservice and the real host core on
// the Linux stand-in: sign in, the frame, a first connect (the tunnel component downloads
// behind its dialog), "已连接", disconnect.
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QSignalSpy>
#include <QTest>

using kes::test::ViewRig;

class RoadTest : public QObject {
    Q_OBJECT
  private slots:
    void signInConnectDisconnect() {
        kes::test::ViewRigOptions options;
        options.installComponents = false; // the first connect downloads the tunnel component
        ViewRig rig(options);
        QVERIFY(rig.ready());
        QVERIFY(rig.load());
        QCOMPARE(rig.route(), QStringLiteral("/login"));
        QVERIFY(rig.type("emailField", "demo@kestrel.test"));
        QVERIFY(rig.type("passwordField", "kestrel-demo"));
        QVERIFY(rig.click("submitButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.route(), QStringLiteral("/home"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.text("statusText"), QStringLiteral("未连接"), 10000);
        QVERIFY(QTest::qWaitFor([&] { return !rig.shell()->pinging() && !rig.shell()->busy(); }, 20000));

        QObject* dialog = rig.find("kernelDialog");
        QVERIFY(dialog);
        // a download slow enough to watch: a late first answer, then a measured pace
        QVERIFY(rig.dev.fault(QStringLiteral("/downloads/wireguard.exe"), {{"delay_ms", 300}, {"rate_bps", 8000000}}));
        QVERIFY(rig.click("connectButton"));
        QVERIFY(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 20000));
        QQuickItem* progressText = rig.item("kernelProgressText");
        QVERIFY(progressText);
        QStringList texts{progressText->property("text").toString()}; // change by change
        QSignalSpy textChanges(progressText, SIGNAL(textChanged(QString)));
        QVERIFY(rig.item("kernelProgressBar")->property("indeterminate").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(rig.text("statusText"), QStringLiteral("已连接"), 60000);
        QVERIFY(!dialog->property("visible").toBool());
        for (const QList<QVariant>& args : textChanges)
            texts << args.value(0).toString();
        QVERIFY2(texts.first() == QStringLiteral("连接中…"), qPrintable(texts.join(",")));
        QVERIFY2(texts.size() > 2 && texts.last().endsWith(QLatin1Char('%')), qPrintable(texts.join(",")));
        QCOMPARE(rig.text("connectButtonText"), QStringLiteral("点击断开"));

        QVERIFY(rig.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.text("statusText"), QStringLiteral("未连接"), 30000);
        QCOMPARE(rig.text("connectButtonText"), QStringLiteral("点击连接"));
    }
};

QTEST_MAIN(RoadTest)
#include "road_test.moc"
