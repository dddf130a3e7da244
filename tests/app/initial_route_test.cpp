#include "app/startup/initial_route.h"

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
};

QTEST_GUILESS_MAIN(InitialRouteTest)
#include "initial_route_test.moc"
