#include "app/services/ping_output.h"
#include "app/services/ping_target.h"

#include <QTest>

using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)
using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

namespace {
// GBK bytes of:
//   来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128
//   来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128
//   来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128
//   127.0.0.1 的 Ping 统计信息:
//       数据包: 已发送 = 3，已接收 = 3，丢失 = 0 (0% 丢失)，
//   往返行程的估计时间(以毫秒为单位):
//       最短 = 0ms，最长 = 0ms，平均 = 0ms
const char kChineseLoopback[] =
    "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4<1ms "
    "TTL=128\r\n"
    "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4<1ms "
    "TTL=128\r\n"
    "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4<1ms "
    "TTL=128\r\n"
    "127.0.0.1 \xb5\xc4 Ping \xcd\xb3\xbc\xc6\xd0\xc5\xcf\xa2:\r\n"
    "    \xca\xfd\xbe\xdd\xb0\xfc: \xd2\xd1\xb7\xa2\xcb\xcd = 3\xa3\xac\xd2\xd1\xbd\xd3\xca\xd5 = "
    "3\xa3\xac\xb6\xaa\xca\xa7 = 0 (0% \xb6\xaa\xca\xa7)\xa3\xac\r\n"
    "\xcd\xf9\xb7\xb5\xd0\xd0\xb3\xcc\xb5\xc4\xb9\xc0\xbc\xc6\xca\xb1\xbc\xe4("
    "\xd2\xd4\xba\xc1\xc3\xeb\xce\xaa\xb5\xa5\xce\xbb):\r\n"
    "    \xd7\xee\xb6\xcc = 0ms\xa3\xac\xd7\xee\xb3\xa4 = 0ms\xa3\xac\xc6\xbd\xbe\xf9 = 0ms\r\n";

// GBK bytes of:
//   来自 203.0.113.5 的回复: 字节=32 时间=35ms TTL=52
//   来自 203.0.113.5 的回复: 字节=32 时间=36ms TTL=52
//   来自 203.0.113.5 的回复: 字节=32 时间=37ms TTL=52
//       最短 = 35ms，最长 = 37ms，平均 = 36ms
const char kChinese35to37[] =
    "\xc0\xb4\xd7\xd4 203.0.113.5 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4=35ms "
    "TTL=52\r\n"
    "\xc0\xb4\xd7\xd4 203.0.113.5 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4=36ms "
    "TTL=52\r\n"
    "\xc0\xb4\xd7\xd4 203.0.113.5 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4=37ms "
    "TTL=52\r\n"
    "    \xd7\xee\xb6\xcc = 35ms\xa3\xac\xd7\xee\xb3\xa4 = 37ms\xa3\xac\xc6\xbd\xbe\xf9 = 36ms\r\n";

// GBK bytes of:
//   请求超时。
//   请求超时。
//   请求超时。
//       数据包: 已发送 = 3，已接收 = 0，丢失 = 3 (100% 丢失)，
const char kChineseTimeout[] =
    "\xc7\xeb\xc7\xf3\xb3\xac\xca\xb1\xa1\xa3\r\n"
    "\xc7\xeb\xc7\xf3\xb3\xac\xca\xb1\xa1\xa3\r\n"
    "\xc7\xeb\xc7\xf3\xb3\xac\xca\xb1\xa1\xa3\r\n"
    "    \xca\xfd\xbe\xdd\xb0\xfc: \xd2\xd1\xb7\xa2\xcb\xcd = 3\xa3\xac\xd2\xd1\xbd\xd3\xca\xd5 = "
    "0\xa3\xac\xb6\xaa\xca\xa7 = 3 (100% \xb6\xaa\xca\xa7)\xa3\xac\r\n";

const char kEnglishLoopback[] = "Pinging 127.0.0.1 with 32 bytes of data:\r\n"
                                "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
                                "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
                                "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n\r\n"
                                "Ping statistics for 127.0.0.1:\r\n"
                                "    Packets: Sent = 3, Received = 3, Lost = 0 (0% loss),\r\n"
                                "Approximate round trip times in milli-seconds:\r\n"
                                "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n";
const char kEnglish20to24[] = "Reply from 203.0.113.5: bytes=32 time=20ms TTL=52\r\n"
                              "Reply from 203.0.113.5: bytes=32 time=22ms TTL=52\r\n"
                              "Reply from 203.0.113.5: bytes=32 time=24ms TTL=52\r\n"
                              "    Minimum = 20ms, Maximum = 24ms, Average = 22ms\r\n";
const char kEnglishSpread[] = "Reply from 203.0.113.5: bytes=32 time=10ms TTL=52\r\n"
                              "Reply from 203.0.113.5: bytes=32 time=10ms TTL=52\r\n"
                              "Reply from 203.0.113.5: bytes=32 time=40ms TTL=52\r\n"
                              "    Minimum = 10ms, Maximum = 40ms, Average = 20ms\r\n";
const char kEnglishUnreachable[] = "Pinging 203.0.113.9 with 32 bytes of data:\r\n"
                                   "Reply from 10.0.0.1: Destination host unreachable.\r\n"
                                   "Request timed out.\r\n"
                                   "Request timed out.\r\n\r\n"
                                   "Ping statistics for 203.0.113.9:\r\n"
                                   "    Packets: Sent = 3, Received = 1, Lost = 2 (66% loss),\r\n";
const char kEnglishUnknownHost[] =
    "Ping request could not find host nohost. Please check the name and try again.\r\n";
const char kCommaDecimals[] = "Antwort von 203.0.113.5: Bytes=32 Zeit=12,5ms TTL=57\r\n"
                              "Antwort von 203.0.113.5: Bytes=32 Zeit=13,5ms TTL=57\r\n";
const char kLinuxLoopback[] = "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
                              "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.036 ms\n"
                              "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.060 ms\n"
                              "64 bytes from 127.0.0.1: icmp_seq=3 ttl=64 time=0.048 ms\n\n"
                              "--- 127.0.0.1 ping statistics ---\n"
                              "3 packets transmitted, 3 received, 0% packet loss, time 2044ms\n"
                              "rtt min/avg/max/mdev = 0.036/0.048/0.060/0.009 ms\n";
const char kLinuxRemote[] = "64 bytes from 203.0.113.5: icmp_seq=1 ttl=52 time=20.5 ms\n"
                            "64 bytes from 203.0.113.5: icmp_seq=2 ttl=52 time=21.5 ms\n"
                            "64 bytes from 203.0.113.5: icmp_seq=3 ttl=52 time=22.5 ms\n\n"
                            "3 packets transmitted, 3 received, 0% packet loss, time 2003ms\n"
                            "rtt min/avg/max/mdev = 20.500/21.500/22.500/0.816 ms\n";
const char kLinuxUnreachable[] =
    "PING 203.0.113.9 (203.0.113.9) 56(84) bytes of data.\n"
    "From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n"
    "From 10.0.0.1 icmp_seq=2 Destination Host Unreachable\n\n"
    "--- 203.0.113.9 ping statistics ---\n"
    "3 packets transmitted, 0 received, +2 errors, 100% packet loss, time 2031ms\n";
const char kLinuxUnknownHost[] = "ping: nohost: Name or service not known\n";
} // namespace

class PingOutputTest : public QObject {
    Q_OBJECT
  private slots:
    void meanOfFigures_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<OptDouble>("mean");
        // Windows, English: "<1ms" counts as 1, the zero statistics figures are left out
        QTest::newRow("windows loopback") << QByteArray(kEnglishLoopback) << OptDouble(1.0);
        // replies and the three statistics figures all enter the mean
        QTest::newRow("windows 20/22/24") << QByteArray(kEnglish20to24) << OptDouble(22.0);
        QTest::newRow("windows 10/10/40") << QByteArray(kEnglishSpread) << OptDouble(130.0 / 6.0);
        QTest::newRow("windows unreachable") << QByteArray(kEnglishUnreachable) << OptDouble();
        QTest::newRow("windows unknown host") << QByteArray(kEnglishUnknownHost) << OptDouble();
        // Windows, Chinese (GBK read as Latin-1: only the ASCII figures matter)
        QTest::newRow("chinese loopback") << QByteArray(kChineseLoopback) << OptDouble(1.0);
        QTest::newRow("chinese 35/36/37") << QByteArray(kChinese35to37) << OptDouble(36.0);
        QTest::newRow("chinese timeout") << QByteArray(kChineseTimeout) << OptDouble();
        QTest::newRow("comma decimals") << QByteArray(kCommaDecimals) << OptDouble(13.0);
        // Linux iputils: sub-millisecond replies raise to 1.0; the rtt line does not match
        QTest::newRow("linux loopback") << QByteArray(kLinuxLoopback) << OptDouble(1.0);
        QTest::newRow("linux remote") << QByteArray(kLinuxRemote) << OptDouble(21.5);
        QTest::newRow("linux unreachable") << QByteArray(kLinuxUnreachable) << OptDouble();
        QTest::newRow("linux unknown host") << QByteArray(kLinuxUnknownHost) << OptDouble();
        // garbage
        QTest::newRow("empty") << QByteArray() << OptDouble();
        QTest::newRow("only zeros") << QByteArray("time=0ms time=0ms") << OptDouble();
        QTest::newRow("no number") << QByteArray("=ms <ms = ms time=.5ms") << OptDouble();
        QTest::newRow("number without unit") << QByteArray("TTL=128 bytes=32") << OptDouble();
        QTest::newRow("upper case") << QByteArray("TIME=5MS time = 7 Ms") << OptDouble(6.0);
        QTest::newRow("overflowing number")
            << QByteArray("time=" + QByteArray(400, '9') + "ms") << OptDouble();
        QTest::newRow("binary noise") << QByteArray("\x00\xff=\x01ms<\x80 ms", 12) << OptDouble();
    }
    void meanOfFigures() {
        QFETCH(QByteArray, output);
        QFETCH(OptDouble, mean);
        const OptDouble got = kes::meanEchoMs(QString::fromLatin1(output));
        QCOMPARE(got.has_value(), mean.has_value());
        if (mean)
            QVERIFY2(qFuzzyCompare(*got, *mean), qPrintable(QString::number(*got)));
    }

    void pingTargets_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<OptText>("target");
        const auto same = [](const char* s) { QTest::newRow(s) << QString::fromUtf8(s) << OptText(s); };
        const auto refused = [](const char* name, const QString& s) {
            QTest::newRow(name) << s << OptText();
        };
        same("hk1.example.com");
        same("HK-2.Example.NET");
        same("us_west.example");
        same("example.com.");
        QTest::newRow("localhost") << QStringLiteral("localhost") << OptText(QStringLiteral("127.0.0.1"));
        QTest::newRow("under localhost")
            << QStringLiteral("HK-1.Localhost.") << OptText(QStringLiteral("127.0.0.1"));
        same("localhost.example.com");
        same("127.0.0.1");
        same("::1");
        same("2001:db8::1");
        refused("empty", QString());
        refused("option", QStringLiteral("-t"));
        refused("option with value", QStringLiteral("-l 65500 host"));
        refused("label starting with dash", QStringLiteral("a.-b.example"));
        refused("blank", QStringLiteral("host name"));
        refused("tab", QStringLiteral("host\tname"));
        refused("line feed", QStringLiteral("host\nname"));
        refused("semicolon", QStringLiteral("a;rm -rf x"));
        refused("pipe", QStringLiteral("a|b"));
        refused("ampersand", QStringLiteral("a&b"));
        refused("dollar", QStringLiteral("$(x)"));
        refused("backtick", QStringLiteral("`x`"));
        refused("quotes", QStringLiteral("a\"b'c"));
        refused("glob", QStringLiteral("a*b?"));
        refused("slash", QStringLiteral("/etc/passwd"));
        refused("url", QStringLiteral("http://hk1.example.com"));
        refused("empty label", QStringLiteral("a..b"));
        refused("leading dot", QStringLiteral(".a"));
        refused("only dots", QStringLiteral(".."));
        refused("long label", QString(64, u'a') + QStringLiteral(".example"));
        refused("long name", (QString(60, u'a') + u'.').repeated(5));
        refused("absurdly long", QString(100000, u'a'));
        refused("scoped ipv6", QStringLiteral("fe80::1%eth0"));
        refused("not ipv6", QStringLiteral("1:2:3"));
        refused("bracketed ipv6", QStringLiteral("[::1]"));
        refused("nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        refused("full-width blank", QStringLiteral("hk1\u3000example"));
        // QHostAddress reads an address up to a NUL and ignores the rest (found by fuzzing)
        refused("ipv6 with a tail after a nul", QStringLiteral("::f") + QChar(0) + QStringLiteral("1::^"));
        refused("ipv6 with a blank", QStringLiteral("::1 -t"));
    }
    void pingTargets() {
        QFETCH(QString, endpoint);
        QFETCH(OptText, target);
        QCOMPARE(kes::pingTarget(endpoint), target);
    }

    void internationalNameGoesAsAscii() {
        const OptText target = kes::pingTarget(QStringLiteral("香港.example"));
        QVERIFY(target);
        QVERIFY2(target->startsWith(QLatin1String("xn--")), qPrintable(*target));
    }
};

QTEST_GUILESS_MAIN(PingOutputTest)
#include "ping_output_test.moc"
