#include "app/services/text_format.h"

#include <QDateTime>
#include <QTest>

using namespace kes::format;

using OptSecs = std::optional<qint64>;
Q_DECLARE_METATYPE(OptSecs)

class TextFormatTest : public QObject {
    Q_OBJECT
  private slots:
    void daysLeftTable_data() {
        QTest::addColumn<OptSecs>("expireAt");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("days");
        const qint64 now = 1'780'000'000;
        QTest::newRow("absent") << OptSecs() << now << 0;
        QTest::newRow("zero") << OptSecs(0) << now << 0;
        QTest::newRow("negative") << OptSecs(-5) << now << 0;
        QTest::newRow("past") << OptSecs(now - 86400) << now << 0;
        QTest::newRow("30 minutes: no whole hour") << OptSecs(now + 1800) << now << 0;
        QTest::newRow("59 min 59 s") << OptSecs(now + 3599) << now << 0;
        QTest::newRow("1 hour") << OptSecs(now + 3600) << now << 1;
        QTest::newRow("24 hours") << OptSecs(now + 24 * 3600) << now << 1;
        QTest::newRow("24 h 59 min is still 24 h") << OptSecs(now + 25 * 3600 - 1) << now << 1;
        QTest::newRow("25 hours") << OptSecs(now + 25 * 3600) << now << 2;
        QTest::newRow("30 days") << OptSecs(now + 30 * 86400) << now << 30;
        QTest::newRow("an hour in the past") << OptSecs(now - 3600) << now << 0;
    }
    void daysLeftTable() {
        QFETCH(OptSecs, expireAt);
        QFETCH(qint64, now);
        QFETCH(int, days);
        QCOMPARE(daysLeft(expireAt, now), days);
    }

    void daysLeftAgainstTheClock() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(daysLeft(now + 10 * 86400 + 3600 + 60), 11);
    }

    void fmtDateTable_data() {
        QTest::addColumn<OptSecs>("ts");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << OptSecs() << QStringLiteral("-");
        QTest::newRow("zero") << OptSecs(0) << QStringLiteral("-");
        QTest::newRow("negative") << OptSecs(-1) << QStringLiteral("-");
        const auto local = [](int y, int m, int d) {
            return OptSecs(QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch());
        };
        QTest::newRow("padded month and day") << local(2026, 3, 7) << QStringLiteral("2026-03-07");
        QTest::newRow("two-digit month and day") << local(2026, 12, 31) << QStringLiteral("2026-12-31");
        QTest::newRow("five-digit year") << local(10000, 1, 2) << QStringLiteral("10000-01-02");
    }
    void fmtDateTable() {
        QFETCH(OptSecs, ts);
        QFETCH(QString, text);
        QCOMPARE(fmtDate(ts), text);
    }

    void twoTable_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("00");
        QTest::newRow("7") << 7 << QStringLiteral("07");
        QTest::newRow("12") << 12 << QStringLiteral("12");
        QTest::newRow("123 keeps all digits") << 123 << QStringLiteral("123");
    }
    void twoTable() {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(two(n), text);
    }

    void maskEmailTable_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("masked");
        QTest::newRow("empty") << QString() << QStringLiteral("-");
        QTest::newRow("no at sign") << QStringLiteral("someone") << QStringLiteral("someone");
        QTest::newRow("at sign first") << QStringLiteral("@x.cn") << QStringLiteral("@x.cn");
        QTest::newRow("at index 2") << QStringLiteral("ab@x.cn") << QStringLiteral("ab@x.cn");
        QTest::newRow("at index 3") << QStringLiteral("abc@x.cn") << QStringLiteral("ab**@x.cn");
        QTest::newRow("five before the at") << QStringLiteral("abcde@x.cn") << QStringLiteral("ab**@x.cn");
        QTest::newRow("at index 6") << QStringLiteral("abcdef@x.cn") << QStringLiteral("ab**@x.cn");
        QTest::newRow("at index 7") << QStringLiteral("abcdefg@x.cn") << QStringLiteral("ab****@x.cn");
        QTest::newRow("eight before the at") << QStringLiteral("abcdefgh@x.cn") << QStringLiteral("ab****@x.cn");
        QTest::newRow("first at sign counts") << QStringLiteral("abcd@e@f") << QStringLiteral("ab**@e@f");
        QTest::newRow("CJK name") << QStringLiteral("红隼加速器@x.cn") << QStringLiteral("红隼**@x.cn");
    }
    void maskEmailTable() {
        QFETCH(QString, email);
        QFETCH(QString, masked);
        QCOMPARE(maskEmail(email), masked);
    }
};

QTEST_GUILESS_MAIN(TextFormatTest)
#include "text_format_test.moc"
