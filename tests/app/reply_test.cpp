#include "app/services/net/reply.h"

#include <QJsonArray>
#include <QTest>

// The text form of reply values as the service writes them (ids, versions, messages).
class ReplyTest : public QObject {
    Q_OBJECT
  private slots:
    void textForm_data() {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QByteArray(R"("hk-1")") << QStringLiteral("hk-1");
        QTest::newRow("small whole number") << QByteArray("12") << QStringLiteral("12");
        QTest::newRow("negative") << QByteArray("-7") << QStringLiteral("-7");
        QTest::newRow("whole number written with a fraction") << QByteArray("3.0") << QStringLiteral("3");
        QTest::newRow("id beyond 2^53")
            << QByteArray("1234567890123456789") << QStringLiteral("1234567890123456789");
        QTest::newRow("largest int64")
            << QByteArray("9223372036854775807") << QStringLiteral("9223372036854775807");
        QTest::newRow("id beyond 64 bits")
            << QByteArray("12345678901234567890") << QStringLiteral("12345678901234567890");
        QTest::newRow("negative beyond 64 bits")
            << QByteArray("-9223372036854775809") << QStringLiteral("-9223372036854775809");
        QTest::newRow("long fraction")
            << QByteArray("0.12345678901234567890123") << QStringLiteral("0.12345678901234568");
        QTest::newRow("text of digits")
            << QByteArray(R"("12345678901234567890")") << QStringLiteral("12345678901234567890");
        QTest::newRow("fraction") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("version as a number") << QByteArray("1.1") << QStringLiteral("1.1");
        QTest::newRow("huge") << QByteArray("1e21") << QStringLiteral("1e+21");
        QTest::newRow("true") << QByteArray("true") << QStringLiteral("true");
        QTest::newRow("false") << QByteArray("false") << QStringLiteral("false");
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("list") << QByteArray("[1]") << QString();
        QTest::newRow("object") << QByteArray(R"({"a":1})") << QString();
    }
    void textForm() {
        QFETCH(QByteArray, literal);
        QFETCH(QString, text);
        const auto object = kes::reply::objectOf("{\"v\":" + literal + "}");
        QVERIFY(object);
        QCOMPARE(kes::reply::textOf(object->value(QStringLiteral("v"))), text);
        QCOMPARE(kes::reply::textOf(object->value(QStringLiteral("absent"))), QString());
    }

    // Wide integers inside a whole reply; what only looks like one is left alone, and what is
    // not JSON stays not JSON.
    void wideIntegersInAReply() {
        const auto nodes = kes::reply::objectOf("{\"nodes\":[{\"id\":12345678901234567890,\"name\":"
                                                "\"a\\\"99999999999999999999\",\"n\":[1,-2]}]}");
        QVERIFY(nodes);
        const QJsonObject node = nodes->value("nodes").toArray().first().toObject();
        QCOMPARE(kes::reply::textOf(node.value("id")), QStringLiteral("12345678901234567890"));
        QCOMPARE(node.value("name").toString(), QStringLiteral("a\"99999999999999999999"));
        QCOMPARE(node.value("n").toArray(), (QJsonArray{1, -2}));
        for (const QByteArray& bad : {QByteArray(R"({"a":-})"), QByteArray(R"({"a":012345678901234567890})")})
            QVERIFY2(!kes::reply::objectOf(bad), bad.constData());
    }
};

QTEST_GUILESS_MAIN(ReplyTest)
#include "reply_test.moc"
