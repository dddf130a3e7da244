#include "app/services/net/reply.h"

#include <QJsonDocument>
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
        const QJsonDocument doc = QJsonDocument::fromJson("{\"v\":" + literal + "}");
        QVERIFY(doc.isObject());
        QCOMPARE(kes::reply::textOf(doc.object().value(QStringLiteral("v"))), text);
        QCOMPARE(kes::reply::textOf(doc.object().value(QStringLiteral("absent"))), QString());
    }
};

QTEST_GUILESS_MAIN(ReplyTest)
#include "reply_test.moc"
