#include "app/initial_route.h"
#include "app/main.h"
#include "app/services/store.h"

#include <QTemporaryDir>
#include <QTest>

class InitialRouteTest : public QObject {
    Q_OBJECT
  private slots:
    void routeTable_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("route");
        QTest::newRow("nothing stored") << std::optional<QString>() << QStringLiteral("/login");
        QTest::newRow("token stored")
            << std::optional<QString>(QStringLiteral("t0k")) << QStringLiteral("/home");
        QTest::newRow("empty token still counts")
            << std::optional<QString>(QString()) << QStringLiteral("/home");
    }
    void routeTable() {
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, route);
        QCOMPARE(kes::initialRoute(token), route);
    }

    // The entry point reads the store and starts on the chosen route, with no network.
    void entryFollowsTheStore() {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        const char* argv[] = {"kestrel"};
        QCOMPARE(QString::fromLatin1(kes_app_main(nullptr, 1, argv)), QStringLiteral("/login"));
        kes::Store::setToken(QString());
        QCOMPARE(QString::fromLatin1(kes_app_main(nullptr, 1, argv)), QStringLiteral("/home"));
        kes::Store::logout();
        QCOMPARE(QString::fromLatin1(kes_app_main(nullptr, 0, nullptr)), QStringLiteral("/login"));
    }
};

QTEST_GUILESS_MAIN(InitialRouteTest)
#include "initial_route_test.moc"
