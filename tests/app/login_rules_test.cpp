#include "app/screens/login_rules.h"

#include <QJsonObject>
#include <QTest>

using namespace kes::login;

class LoginRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void submitTable_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: may proceed
        const QString missing = QStringLiteral("请输入邮箱和密码");
        const QString shortPw = QStringLiteral("密码至少 6 位");
        QTest::newRow("both empty") << "" << "" << missing;
        QTest::newRow("e-mail of spaces") << "   " << "secret1" << missing;
        QTest::newRow("password empty") << "a@b.cn" << "" << missing;
        QTest::newRow("five characters") << "a@b.cn" << "12345" << shortPw;
        QTest::newRow("six characters") << "a@b.cn" << "123456" << "";
        QTest::newRow("six spaces are a password") << "a@b.cn" << "      " << "";
        QTest::newRow("padded e-mail") << "  a@b.cn " << "123456" << "";
        QTest::newRow("six CJK characters") << "a@b.cn" << "红隼加速器啊" << "";
    }
    void submitTable() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QCOMPARE(submitError(email, password).value_or(QString()), error);
    }

    void sendCodeNeedsAnEmail() {
        QCOMPARE(sendCodeError(QStringLiteral(" \t")).value_or(QString()), QStringLiteral("请先输入邮箱"));
        QVERIFY(!sendCodeError(QStringLiteral("a@b.cn")));
    }

    void buttonTable_data() {
        QTest::addColumn<int>("countdown");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << 0 << false << "获取验证码" << true;
        QTest::newRow("sending") << 0 << true << "发送中" << false;
        QTest::newRow("60") << 60 << false << "60s" << false;
        QTest::newRow("1") << 1 << false << "1s" << false;
        QTest::newRow("countdown before sending") << 59 << true << "59s" << false;
    }
    void buttonTable() {
        QFETCH(int, countdown);
        QFETCH(bool, sending);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        const SendCodeButton b = sendCodeButton(countdown, sending);
        QCOMPARE(b.label, label);
        QCOMPARE(b.enabled, enabled);
    }

    void replyErrorTable_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QJsonObject{{"ok", false}, {"error", "邮箱已注册"}} << "邮箱已注册";
        QTest::newRow("absent") << QJsonObject{{"ok", false}} << "操作失败";
        QTest::newRow("null") << QJsonObject{{"ok", false}, {"error", QJsonValue::Null}} << "操作失败";
        QTest::newRow("number in text form") << QJsonObject{{"error", 42}} << "42";
        QTest::newRow("blank shows the fallback") << QJsonObject{{"error", "  "}} << "操作失败";
        QTest::newRow("object shows the fallback") << QJsonObject{{"error", QJsonObject{}}} << "操作失败";
    }
    void replyErrorTable() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, text);
        QCOMPARE(replyError(reply, QStringLiteral("操作失败")), text);
    }
};

QTEST_GUILESS_MAIN(LoginRulesTest)
#include "login_rules_test.moc"
