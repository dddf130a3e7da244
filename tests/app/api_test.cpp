#include "app/services/api.h"
#include "app/services/api_error.h"
#include "app/services/net/json_exchange.h"
#include "app/services/net/network.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/timing.h"
#include "tests/support/dev_service.h"
#include "tests/support/wait_task.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using kes::Api;
using kes::Store;
using kes::test::DevService;
using namespace std::chrono_literals;

namespace {
const QString kTimeout = QStringLiteral("网络超时，请检查网络后重试");
const QString kNetwork = QStringLiteral("网络异常，请稍后重试");
const QString kCapabilities = QString::fromLatin1(DevService::capabilities);

QJsonObject failure(const QString& text) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

QString header(const QJsonObject& entry, const QString& name) {
    const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}
bool hasHeader(const QJsonObject& entry, const QString& name) {
    const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

template <typename T> QJsonValue json(const std::optional<T>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

int liveReplies() {
    return static_cast<int>(kes::net::sharedClient().findChildren<QNetworkReply*>().size());
}

int scaledMs(std::chrono::milliseconds d) {
    return kes::time::scaledMs(d);
}

enum class Auth { None, Bearer };

// One operation of the table: what it sends and what it yields.
struct Endpoint {
    QString name;
    std::function<QCoro::Task<QJsonValue>()> call;
    QString method;
    QString path;  // as the service decodes it
    QString query; // decoded, empty when none
    Auth auth;
    bool apiHeaders;                 // X-Client-Capabilities (and Content-Type on POST)
    std::optional<QJsonObject> body; // the exact JSON body sent (passwords redacted by the log)
    std::function<bool(const QJsonValue&)> yields;
};
} // namespace

class ApiTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;
    QString token_;
    QString nodeId_;
    QString planId_;
    std::vector<Endpoint> endpoints_;

    // A fresh session of the demo account, then an empty request log.
    void signIn() {
        token_ = svc_.login();
        QVERIFY(!token_.isEmpty());
        Store::setToken(token_);
        QVERIFY(svc_.reset());
    }

    QJsonArray requestsTo(const QString& path) const { return svc_.requests(path); }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
        token_ = svc_.login();
        QVERIFY(!token_.isEmpty());
        const auto nodes = svc_.call("GET", "/api/nodes", {},
                                     {{"Authorization", "Bearer " + token_.toUtf8()},
                                      {"X-Client-Capabilities", DevService::capabilities}})
                               .json();
        nodeId_ = nodes.value(QStringLiteral("nodes"))
                      .toArray()
                      .first()
                      .toObject()
                      .value(QStringLiteral("id"))
                      .toVariant()
                      .toString();
        QVERIFY(!nodeId_.isEmpty());
        const auto plans = svc_.call("GET", "/api/plans").json();
        planId_ = plans.value(QStringLiteral("plans"))
                      .toArray()
                      .first()
                      .toObject()
                      .value(QStringLiteral("id"))
                      .toString();
        QVERIFY(!planId_.isEmpty());

        const QString email = QString::fromLatin1(DevService::demoEmail);
        const QString password = QString::fromLatin1(DevService::demoPassword);
        const QString redacted = QStringLiteral("<redacted>");
        auto isObject = [](const QJsonValue& v) { return v.isObject(); };
        auto isNull = [](const QJsonValue& v) { return v.isNull(); };
        auto okTrue = [](const QJsonValue& v) {
            return v.toObject().value(QStringLiteral("ok")) == QJsonValue(true);
        };
        const QString node = nodeId_;
        const QString plan = planId_;
        auto deviceBody = [] { return QJsonObject{{QStringLiteral("device_id"), Store::deviceId()}}; };
        endpoints_ = {
            {"login",
             [=]() -> QCoro::Task<QJsonValue> { co_return co_await Api::login(email, password); },
             "POST",
             "/api/login",
             {},
             Auth::None,
             true,
             QJsonObject{{"email", email}, {"password", redacted}},
             [](const QJsonValue& v) {
                 return v.toObject().value("ok") == QJsonValue(true) && Store::token() &&
                        !Store::token()->isEmpty();
             }},
            {"register",
             [=]() -> QCoro::Task<QJsonValue> {
                 co_return co_await Api::registerAccount(QStringLiteral("new@kestrel.test"),
                                                         QStringLiteral("pw-123456"),
                                                         QStringLiteral("123456"), QStringLiteral("INV1"));
             },
             "POST",
             "/api/register",
             {},
             Auth::None,
             true,
             QJsonObject{{"email", "new@kestrel.test"},
                         {"password", redacted},
                         {"code", "123456"},
                         {"invite_code", "INV1"}},
             isObject},
            {"sendCode",
             [=]() -> QCoro::Task<QJsonValue> { co_return co_await Api::sendCode(email); },
             "POST",
             "/api/send_code",
             {},
             Auth::None,
             true,
             QJsonObject{{"email", email}},
             isObject},
            {"me",
             []() -> QCoro::Task<QJsonValue> { co_return json(co_await Api::me()); },
             "GET",
             "/api/me",
             {},
             Auth::Bearer,
             true,
             std::nullopt,
             [=](const QJsonValue& v) { return v.toObject().value("email").toString() == email; }},
            {"nodes",
             []() -> QCoro::Task<QJsonValue> { co_return json(co_await Api::nodes()); },
             "GET",
             "/api/nodes",
             {},
             Auth::Bearer,
             true,
             std::nullopt,
             [](const QJsonValue& v) { return !v.toObject().value("nodes").toArray().isEmpty(); }},
            {"connectNode",
             [=]() -> QCoro::Task<QJsonValue> { co_return co_await Api::connectNode(node); },
             "POST",
             "/api/nodes/" + node + "/connect",
             {},
             Auth::Bearer,
             true,
             deviceBody(),
             okTrue},
            {"disconnectNode",
             [=]() -> QCoro::Task<QJsonValue> {
                 co_await Api::disconnectNode(node);
                 co_return QJsonValue(QJsonValue::Null);
             },
             "POST",
             "/api/nodes/" + node + "/disconnect",
             {},
             Auth::Bearer,
             true,
             deviceBody(),
             isNull},
            {"subscribe",
             [=]() -> QCoro::Task<QJsonValue> { co_return co_await Api::subscribe(plan); },
             "POST",
             "/api/subscribe",
             {},
             Auth::Bearer,
             true,
             QJsonObject{{"plan", plan}},
             [](const QJsonValue& v) { return !v.toObject().value("out_trade_no").toString().isEmpty(); }},
            {"orderStatus",
             []() -> QCoro::Task<QJsonValue> { co_return co_await Api::orderStatus(QStringLiteral("T-1")); },
             "GET", "/api/order_status", "out_trade_no=T-1", Auth::Bearer, true, std::nullopt, isObject},
            {"devices",
             []() -> QCoro::Task<QJsonValue> { co_return co_await Api::devices(); },
             "GET",
             "/api/devices",
             {},
             Auth::Bearer,
             true,
             std::nullopt,
             [](const QJsonValue& v) { return v.toObject().value("devices").isArray(); }},
            {"revokeDevice",
             []() -> QCoro::Task<QJsonValue> { co_return co_await Api::revokeDevice(987654321012); },
             "POST",
             "/api/devices/revoke",
             {},
             Auth::Bearer,
             true,
             QJsonObject{{"id", qint64{987654321012}}},
             [](const QJsonValue& v) { return v.isBool(); }},
            {"logout",
             []() -> QCoro::Task<QJsonValue> {
                 co_await Api::logout();
                 co_return QJsonValue(QJsonValue::Null);
             },
             "POST",
             "/api/logout",
             {},
             Auth::Bearer,
             true,
             QJsonObject{},
             isNull},
            {"plans",
             []() -> QCoro::Task<QJsonValue> { co_return json(co_await Api::plans()); },
             "GET",
             "/api/plans",
             {},
             Auth::None,
             false,
             std::nullopt,
             [](const QJsonValue& v) { return !v.toArray().isEmpty(); }},
            {"latestVersion",
             []() -> QCoro::Task<QJsonValue> { co_return json(co_await Api::latestVersion()); },
             "GET",
             "/api/version",
             {},
             Auth::None,
             false,
             std::nullopt,
             [](const QJsonValue& v) { return !v.toObject().value("version").toString().isEmpty(); }},
        };
    }

    void init() {
        Store::logout();
        QVERIFY(svc_.reset(true));
    }

    // Each operation once: the request line, the headers, the body, and what the caller gets.
    void everyEndpointOnce_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < endpoints_.size(); ++i)
            QTest::newRow(qPrintable(endpoints_[i].name)) << static_cast<int>(i);
    }
    void everyEndpointOnce() {
        QFETCH(int, row);
        const Endpoint& e = endpoints_[static_cast<std::size_t>(row)];
        signIn();
        const QJsonValue result = kes::test::waitTask(e.call());
        QVERIFY2(e.yields(result),
                 qPrintable(QJsonDocument(QJsonObject{{"result", result}}).toJson(QJsonDocument::Compact)));

        const QJsonArray seen = svc_.requests();
        QCOMPARE(seen.size(), 1);
        const QJsonObject r = seen.first().toObject();
        QCOMPARE(r.value("method").toString(), e.method);
        QCOMPARE(r.value("path").toString(), e.path);
        QCOMPARE(r.value("query").toString(), e.query);
        if (e.auth == Auth::Bearer)
            QCOMPARE(header(r, "Authorization"), "Bearer " + token_);
        else
            QVERIFY(!hasHeader(r, "Authorization"));
        if (e.apiHeaders) {
            QCOMPARE(header(r, "X-Client-Capabilities"), kCapabilities);
        } else {
            QVERIFY(!hasHeader(r, "X-Client-Capabilities"));
        }
        if (e.method == "POST")
            QCOMPARE(header(r, "Content-Type"), QStringLiteral("application/json"));
        if (e.body)
            QCOMPARE(r.value("json").toObject(), *e.body);
        else
            QCOMPARE(r.value("body").toString(), QString());
    }

    // A connection cut before any reply byte: Qt's HTTP layer would send the request again by
    // itself, repeating a sign-in, an order or a revoke the user asked for once.
    void postReachesTheServiceOnce_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < endpoints_.size(); ++i)
            if (endpoints_[i].method == QLatin1String("POST"))
                QTest::newRow(qPrintable(endpoints_[i].name)) << static_cast<int>(i);
    }
    void postReachesTheServiceOnce() {
        QFETCH(int, row);
        const Endpoint& e = endpoints_[static_cast<std::size_t>(row)];
        signIn();
        QVERIFY(svc_.fault(e.path, {{"mode", "cut"}, {"times", 1}}));
        const QJsonValue result = kes::test::waitTask(e.call());
        QCOMPARE(requestsTo(e.path).size(), 1);
        if (result.isObject())
            QCOMPARE(result.toObject(), failure(kNetwork));
        else if (result.isBool())
            QCOMPARE(result.toBool(), false); // a revoke that did not happen
    }

    // The service answers "/me" after the 12 s limit: nothing, at the limit, and the late reply
    // is dropped without harm or a reply left behind.
    void lateMeIsNothing() {
        signIn();
        const int limit = scaledMs(kes::timing::kApiRequest);
        const int delay = 3 * limit;
        QVERIFY(svc_.fault("/api/me", {{"delay_ms", delay}, {"times", 1}}));
        const int before = liveReplies();
        QElapsedTimer t;
        t.start();
        const auto me = kes::test::waitTask(Api::me());
        const auto took = t.elapsed();
        QCOMPARE(me, std::nullopt);
        QVERIFY2(took >= limit * 9 / 10 && took < delay,
                 qPrintable(QString::number(took)));                 // coarse timers may fire 5% early
        QTRY_COMPARE_WITH_TIMEOUT(liveReplies(), before, 3 * delay); // the late reply lands and is let go
        QVERIFY(kes::test::waitTask(Api::me()).has_value());         // the client is still good
    }

    // A reply that never comes is not kept for ever: it is cut off a while after it was given up.
    void abandonedReplyIsDroppedInTime() {
        signIn();
        const int dropAfter = scaledMs(kes::timing::kApiRequest) + scaledMs(kes::timing::kApiAbandonedReply);
        QVERIFY(svc_.fault("/api/me", {{"delay_ms", 5 * dropAfter}, {"times", 1}}));
        const int before = liveReplies();
        QCOMPARE(kes::test::waitTask(Api::me()), std::nullopt);
        QCOMPARE(liveReplies(), before + 1); // still running: the request is not withdrawn at the limit
        QTRY_COMPARE_WITH_TIMEOUT(liveReplies(), before, 3 * dropAfter);
    }

    void connectTimeOutIsTheTimeOutReply() {
        signIn();
        const int delay = 3 * scaledMs(kes::timing::kApiRequest);
        QVERIFY(svc_.fault("/api/nodes/*", {{"delay_ms", delay}, {"times", 1}}));
        const int before = liveReplies();
        QCOMPARE(kes::test::waitTask(Api::connectNode(nodeId_)), failure(kTimeout));
        QCOMPARE(requestsTo("/api/nodes/" + nodeId_ + "/connect").size(), 1); // sent, not withdrawn
        QTRY_COMPARE_WITH_TIMEOUT(liveReplies(), before,
                                  3 * delay); // nothing of it lingers into the next case
    }

    // Whatever the status, a JSON object body is the answer; anything else is the network failure.
    void repliesAreJudgedByTheirBody_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject refusal{{"ok", false}, {"error", "服务繁忙"}};
        const QByteArray refusalText = QJsonDocument(refusal).toJson(QJsonDocument::Compact);
        QTest::newRow("500 with a JSON object") << QJsonObject{{"status", 500},
                                                               {"body", QString::fromUtf8(refusalText)},
                                                               {"content_type", "application/json"}}
                                                << refusal;
        QTest::newRow("500 with HTML")
            << QJsonObject{{"status", 500},
                           {"body", "<html><body>Internal Server Error</body></html>"},
                           {"content_type", "text/html"}}
            << failure(kNetwork);
        QTest::newRow("401 with a JSON object")
            << QJsonObject{{"status", 401}, {"body", QString::fromUtf8(refusalText)}} << refusal;
        QTest::newRow("200 with a JSON list") << QJsonObject{{"body", "[1,2]"}} << failure(kNetwork);
        QTest::newRow("200 with an empty body") << QJsonObject{{"body", ""}} << failure(kNetwork);
        QTest::newRow("not JSON") << QJsonObject{{"mode", "nonjson"}} << failure(kNetwork);
        QTest::newRow("truncated") << QJsonObject{{"mode", "truncate"}} << failure(kNetwork);
        QTest::newRow("connection cut") << QJsonObject{{"mode", "cut"}, {"times", -1}} << failure(kNetwork);
        QTest::newRow("extra members kept") << QJsonObject{{"body", "{\"ok\":true,\"x\":[1]}"}}
                                            << QJsonObject{{"ok", true}, {"x", QJsonArray{1}}};
    }
    void repliesAreJudgedByTheirBody() {
        QFETCH(QJsonObject, fault);
        QFETCH(QJsonObject, expected);
        if (!fault.contains("times"))
            fault.insert("times", 1);
        else
            fault.remove(
                "times"); // every request: the client's own resend on a dropped connection is cut too
        QVERIFY(svc_.fault("/api/send_code", fault));
        QCOMPARE(kes::test::waitTask(Api::sendCode(QStringLiteral("a@b.c"))), expected);
    }

    // A body far beyond any reply is refused, not buffered, with or without a announced length.
    void hugeBodyIsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refused");
        const QString over = QString::number(kes::net::kMaxJsonBody + 1);
        QTest::newRow("announced length") << "/probe/" + over << true;
        QTest::newRow("no length") << "/probe/" + QString::number(8 * kes::net::kMaxJsonBody) + "?no_length=1"
                                   << true;
        QTest::newRow("just below the cap") << "/probe/" + QString::number(kes::net::kMaxJsonBody) << false;
    }
    void hugeBodyIsRefused() {
        QFETCH(QString, target);
        QFETCH(bool, refused);
        QObject watch;
        QList<QNetworkReply::NetworkError> ended;
        const QUrl url(svc_.url(target));
        // Only this request's ends: a reply left running by an earlier case may be cut off meanwhile.
        QObject::connect(&kes::net::sharedClient(), &QNetworkAccessManager::finished, &watch,
                         [&ended, url](QNetworkReply* r) {
                             if (r->request().url() == url)
                                 ended << r->error();
                         });
        const QByteArray verb = QByteArrayLiteral("GET");
        const auto x =
            kes::test::waitTask(kes::net::exchangeJson(kes::net::sharedClient(), kes::net::request(url), verb,
                                                       {}, std::nullopt, kes::net::OnTimeLimit::Abort));
        QCOMPARE(x.outcome, kes::net::JsonExchange::Outcome::Failed); // the probe body is no JSON either way
        QCOMPARE(ended.size(), 1);
        QVERIFY2((ended.first() == QNetworkReply::OperationCanceledError) == refused,
                 qPrintable(QString::number(ended.first())));
    }

    // Only the JSON value true is success.
    void okMustBeTrue_data() {
        QTest::addColumn<QString>("ok");
        QTest::newRow("text true") << QStringLiteral("\"true\"");
        QTest::newRow("number 1") << QStringLiteral("1");
        QTest::newRow("false") << QStringLiteral("false");
        QTest::newRow("absent") << QString();
    }
    void okMustBeTrue() {
        QFETCH(QString, ok);
        signIn();
        const QString body =
            ok.isEmpty()
                ? QStringLiteral("{\"email\":\"x@y.z\",\"nodes\":[]}")
                : "{\"ok\":" + ok + ",\"email\":\"x@y.z\",\"nodes\":[],\"version\":\"9.9.9\",\"plans\":[]}";
        for (const char* path :
             {"/api/me", "/api/nodes", "/api/devices/revoke", "/api/version", "/api/plans"})
            QVERIFY(svc_.fault(path, {{"body", body}}));
        QCOMPARE(kes::test::waitTask(Api::me()), std::nullopt);
        QCOMPARE(kes::test::waitTask(Api::nodes()), std::nullopt);
        QCOMPARE(kes::test::waitTask(Api::revokeDevice(1)), false);
        QCOMPARE(kes::test::waitTask(Api::latestVersion()), std::nullopt);
        QCOMPARE(kes::test::waitTask(Api::plans()), std::nullopt);
    }

    void registerOmitsEmptyCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("neither") << QString() << QString() << QStringList{"email", "password"};
        QTest::newRow("code only") << "123456" << QString() << QStringList{"code", "email", "password"};
        QTest::newRow("invite only") << QString() << "INV" << QStringList{"email", "invite_code", "password"};
        QTest::newRow("both") << "123456"
                              << "INV" << QStringList{"code", "email", "invite_code", "password"};
    }
    void registerOmitsEmptyCodes() {
        QFETCH(QString, code);
        QFETCH(QString, invite);
        QFETCH(QStringList, keys);
        QVERIFY(svc_.fault("/api/register", {{"body", "{\"ok\":false,\"error\":\"x\"}"}}));
        kes::test::waitTask(
            Api::registerAccount(QStringLiteral("n@kestrel.test"), QStringLiteral("pw"), code, invite));
        const QJsonArray seen = requestsTo("/api/register");
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toObject().value("json").toObject().keys(), keys);
    }

    // The token of a successful sign-in is stored before the reply is returned.
    void signInStoresTheToken_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<std::optional<QString>>("stored"); // after signing in over "old"
        QTest::addColumn<bool>("throws");
        QTest::newRow("token") << "{\"ok\":true,\"token\":\"fresh\"}" << std::optional<QString>("fresh")
                               << false;
        // no credential at all: the sign-in fails rather than send a bare "Bearer "
        QTest::newRow("empty token") << "{\"ok\":true,\"token\":\"\"}" << std::optional<QString>() << false;
        QTest::newRow("no token removes the old") << "{\"ok\":true}" << std::optional<QString>() << false;
        QTest::newRow("refusal keeps the old") << "{\"ok\":false,\"error\":\"密码错误\",\"token\":\"x\"}"
                                               << std::optional<QString>("old") << false;
        QTest::newRow("token not text")
            << "{\"ok\":true,\"token\":42}" << std::optional<QString>("old") << true;
    }
    void signInStoresTheToken() {
        QFETCH(QString, body);
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, throws);
        for (const char* path : {"/api/login", "/api/register"}) {
            Store::setToken(QStringLiteral("old"));
            QVERIFY(svc_.fault(path, {{"body", body}, {"times", 1}}));
            bool threw = false;
            QJsonObject reply;
            try {
                if (QString::fromLatin1(path) == "/api/login")
                    reply = kes::test::waitTask(Api::login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
                else
                    reply = kes::test::waitTask(
                        Api::registerAccount(QStringLiteral("a@b.c"), QStringLiteral("pw"), {}, {}));
            } catch (const kes::ApiError&) {
                threw = true;
            }
            QCOMPARE(threw, throws);
            QCOMPARE(Store::token(), stored);
            if (QTest::currentDataTag() == QLatin1String("empty token"))
                QCOMPARE(reply, failure(kNetwork));
        }
    }

    // Without a stored token nothing is sent; the operations answer as agreed.
    void withoutTokenNothingIsSent() {
        QCOMPARE(kes::test::waitTask(Api::devices()), (QJsonObject{{"ok", false}}));
        QCOMPARE(kes::test::waitTask(Api::revokeDevice(7)), false);
        QCOMPARE(kes::test::waitTask(Api::me()), std::nullopt);
        QCOMPARE(kes::test::waitTask(Api::nodes()), std::nullopt);
        kes::test::waitTask(Api::disconnectNode(nodeId_));
        kes::test::waitTask(Api::logout());
        QVERIFY_THROWS_EXCEPTION(kes::ApiError, kes::test::waitTask(Api::connectNode(nodeId_)));
        QVERIFY_THROWS_EXCEPTION(kes::ApiError, kes::test::waitTask(Api::subscribe(planId_)));
        QVERIFY_THROWS_EXCEPTION(kes::ApiError, kes::test::waitTask(Api::orderStatus(QStringLiteral("T-1"))));
        QCOMPARE(svc_.requests().size(), 0);
    }

    // Ids from the service are one path piece, whatever they contain.
    void idsStayOnePathPiece_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath"); // empty: no request at all
        QTest::newRow("slash and dots") << "a/../b"
                                        << "/api/nodes/a%2F..%2Fb/connect";
        QTest::newRow("query and fragment") << "x?y=1#z"
                                            << "/api/nodes/x%3Fy%3D1%23z/connect";
        QTest::newRow("space, percent, CJK") << "香港 1%"
                                             << "/api/nodes/%E9%A6%99%E6%B8%AF%201%25/connect";
        QTest::newRow("plain") << "hk-1_a.b~"
                               << "/api/nodes/hk-1_a.b~/connect";
        QTest::newRow("dot-dot") << ".." << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void idsStayOnePathPiece() {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        signIn();
        const QJsonObject reply = kes::test::waitTask(Api::connectNode(id));
        const QJsonArray seen = svc_.requests();
        if (rawPath.isEmpty()) {
            QCOMPARE(reply, failure(kNetwork));
            QCOMPARE(seen.size(), 0);
            return;
        }
        QCOMPARE(seen.size(), 1);
        const QJsonObject r = seen.first().toObject();
        QCOMPARE(r.value("raw_path").toString(), rawPath);
        QCOMPARE(r.value("path").toString(), "/api/nodes/" + id + "/connect");
        QCOMPARE(r.value("query").toString(), QString());
    }

    void tradeNumberStaysOneQueryValue() {
        signIn();
        const QString trade = QStringLiteral("T 1&paid=1#x/y?");
        kes::test::waitTask(Api::orderStatus(trade));
        const QJsonArray seen = requestsTo("/api/order_status");
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toObject().value("query").toString(), "out_trade_no=" + trade);
    }

    // The public reads: their own time limits and their own reading of "plans".
    void publicReads_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("yields");
        const int beyondPlans = 3 * scaledMs(kes::timing::kApiPlans);
        const int beyondApi = 3 * scaledMs(kes::timing::kApiRequest);
        QTest::newRow("plans late") << "/api/plans" << QJsonObject{{"delay_ms", beyondPlans}} << false;
        QTest::newRow("plans not a list")
            << "/api/plans" << QJsonObject{{"body", "{\"ok\":true,\"plans\":{}}"}} << false;
        QTest::newRow("plans absent") << "/api/plans" << QJsonObject{{"body", "{\"ok\":true}"}} << false;
        QTest::newRow("plan not an object")
            << "/api/plans" << QJsonObject{{"body", "{\"ok\":true,\"plans\":[{\"id\":\"a\"},3]}"}} << false;
        QTest::newRow("plans empty list")
            << "/api/plans" << QJsonObject{{"body", "{\"ok\":true,\"plans\":[]}"}} << true;
        QTest::newRow("version waits without a limit")
            << "/api/version" << QJsonObject{{"delay_ms", beyondApi}} << true;
        QTest::newRow("version HTML")
            << "/api/version" << QJsonObject{{"status", 502}, {"body", "<html/>"}} << false;
    }
    void publicReads() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, yields);
        QVERIFY(svc_.fault(path, fault));
        const bool got = path == "/api/plans" ? kes::test::waitTask(Api::plans()).has_value()
                                              : kes::test::waitTask(Api::latestVersion()).has_value();
        QCOMPARE(got, yields);
    }

    // Redirects are followed within the service's origin only: the token and a sign-in's password
    // are never carried to another host (here the same process under its other name).
    void redirectsStayWithTheService_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin") << QStringLiteral("origin") << 302 << true;
        QTest::newRow("other origin") << QStringLiteral("localhost") << 302 << false;
        QTest::newRow("other origin, method kept") << QStringLiteral("localhost") << 307 << false;
    }
    void redirectsStayWithTheService() {
        QFETCH(QString, to);
        QFETCH(int, status);
        QFETCH(bool, followed);
        signIn();
        QUrl target(svc_.origin() + QStringLiteral("/api/me"));
        if (to == QLatin1String("localhost"))
            target.setHost(QStringLiteral("localhost"));
        const QJsonObject redirect{
            {"status", status}, {"location", target.toString()}, {"body", ""}, {"times", 1}};
        QVERIFY(svc_.fault("/api/devices", redirect));
        QVERIFY(svc_.fault("/api/login", redirect));
        const QJsonObject devices = kes::test::waitTask(Api::devices());
        const QJsonObject login = kes::test::waitTask(Api::login(
            QString::fromLatin1(DevService::demoEmail), QString::fromLatin1(DevService::demoPassword)));
        QCOMPARE(kes::reply::isOk(devices), followed);
        QCOMPARE(requestsTo("/api/me").size(), followed ? 2 : 0);
        if (!followed) {
            QCOMPARE(devices, failure(kNetwork));
            QCOMPARE(login, failure(kNetwork));
        }
    }

    // A service whose certificate no trusted CA signed is a network failure, never accepted.
    void untrustedCertificateIsRefused() {
        QTemporaryDir otherCa;
        DevService other;
        DevService::Options options;
        options.setEnvironment = false;
        options.extraArguments = {QStringLiteral("--ca-dir"), otherCa.path()};
        QVERIFY2(other.start({}, options), qPrintable(other.lastError()));
        QVERIFY(other.caPath() != svc_.caPath());
        const QByteArray origin = qgetenv("KES_SERVICE_ORIGIN");
        qputenv("KES_SERVICE_ORIGIN", other.origin().toUtf8());
        Store::setToken(other.login());
        QVERIFY(other.reset());
        const QJsonObject sent = kes::test::waitTask(Api::sendCode(QStringLiteral("a@b.c")));
        const auto me = kes::test::waitTask(Api::me());
        const auto plans = kes::test::waitTask(Api::plans());
        const auto version = kes::test::waitTask(Api::latestVersion());
        qputenv("KES_SERVICE_ORIGIN", origin);
        QCOMPARE(sent, failure(kNetwork));
        QCOMPARE(me, std::nullopt);
        QCOMPARE(plans, std::nullopt);
        QCOMPARE(version, std::nullopt);
        QCOMPARE(other.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(ApiTest)
#include "api_test.moc"
