// The test driver against a small scene offscreen: every request and its answer, the lines that
// are not requests, and input that lands where a user's would.
#include "app/test_driver/test_driver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// A C++ object beside the views, as the frame's controller is.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantMap record READ record CONSTANT)
    Q_PROPERTY(QObject* buddy READ buddy CONSTANT)
  public:
    enum class Mode { First, Second, Third };
    Q_ENUM(Mode)
    using QObject::QObject;
    Mode mode() const { return mode_; }
    void setMode(Mode m) {
        mode_ = m;
        emit changed();
    }
    QVariantMap record() const {
        return {
            {"email", "a@kestrel.test"}, {"nested", QVariantMap{{"n", 3}}}, {"list", QStringList{"x", "y"}}};
    }
    QObject* buddy() const { return const_cast<Probe*>(this); }
  signals:
    void changed();

  private:
    Mode mode_ = Mode::First;
};

const char* const kScene = R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    id: root
    objectName: "root"
    width: 400; height: 300
    property int presses: 0
    property string accepted: ""
    Rectangle { objectName: "swatch"; width: 20; height: 20; color: "#ff0000" }
    Button { objectName: "button"; x: 30; width: 100; height: 30; text: "按我"; onClicked: root.presses++ }
    Text { objectName: "count"; x: 140; text: "n=" + root.presses }
    Button { objectName: "disabledButton"; x: 30; y: 40; width: 100; height: 30; text: "不可用"
             enabled: false; onClicked: root.presses += 100 }
    Rectangle { objectName: "hiddenBox"; visible: false; x: 140; y: 40; width: 20; height: 20 }
    Rectangle { objectName: "clearBox"; opacity: 0; x: 170; y: 40; width: 20; height: 20 }
    Rectangle { objectName: "halfOut"; x: 380; y: 40; width: 60; height: 20 }
    Rectangle { objectName: "offside"; x: 500; y: 40; width: 20; height: 20 }
    TextField { objectName: "field"; x: 0; y: 80; width: 200; height: 30; onAccepted: root.accepted = text }
    ListView {
        objectName: "list"; x: 220; y: 80; width: 160; height: 100; clip: true; model: 100
        delegate: Text { objectName: "row" + index; height: 20; text: "row " + index }
    }
    Button { objectName: "openPopup"; x: 0; y: 200; width: 100; height: 30; text: "打开"; onClicked: popup.open() }
    Popup {
        id: popup
        objectName: "popup"
        modal: true
        x: 150; y: 200; width: 120; height: 60
        Button { objectName: "popupButton"; text: "关闭"; onClicked: popup.close() }
    }
}
)";

} // namespace

class TestDriverTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
    Probe* probe_ = nullptr;
    kes::TestDriver* driver_ = nullptr;
    std::unique_ptr<QTcpSocket> socket_;

    std::unique_ptr<QTcpSocket> connectClient() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, driver_->port());
        if (!socket->waitForConnected(5000))
            return nullptr;
        return socket;
    }

    static QJsonObject next(QTcpSocket& socket, int limitMs = 5000) {
        if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, limitMs))
            return QJsonObject{{"no answer", true}};
        const QByteArray line = socket.readLine();
        return QJsonDocument::fromJson(line).object();
    }
    QJsonObject next() { return next(*socket_); }
    QJsonObject sendLine(const QByteArray& line) {
        socket_->write(line + '\n');
        return next();
    }
    QJsonObject ask(const QJsonObject& request) {
        return sendLine(QJsonDocument(request).toJson(QJsonDocument::Compact));
    }
    int presses() const { return root_->property("presses").toInt(); }
    QQuickItem* item(const QString& name) const {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* from) -> QQuickItem* {
            if (from->objectName() == name)
                return from;
            for (QQuickItem* c : from->childItems())
                if (QQuickItem* f = walk(c))
                    return f;
            return nullptr;
        };
        return walk(window_->contentItem());
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        engine_ = std::make_unique<QQmlEngine>();
        window_ = std::make_unique<QQuickWindow>();
        window_->setTitle(QStringLiteral("驱动测试"));
        QQmlComponent component(engine_.get());
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test_driver_scene.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        root_ = qobject_cast<QQuickItem*>(component.create());
        QVERIFY(root_);
        root_->setParentItem(window_->contentItem());
        root_->setParent(window_.get());
        probe_ = new Probe(window_.get());
        probe_->setObjectName(QStringLiteral("probe"));
        window_->resize(400, 300);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        qputenv("KES_TEST_DRIVER", "0");
        qputenv("KES_TEST_DRIVER_PORT_FILE", dir_->filePath("port").toUtf8());
        driver_ = kes::TestDriver::startIfAsked(window_.get());
        QVERIFY(driver_);
        socket_ = connectClient();
        QVERIFY(socket_);
    }

    void cleanup() {
        socket_.reset();
        window_.reset(); // the driver with it
        engine_.reset();
        qunsetenv("KES_TEST_DRIVER");
        qunsetenv("KES_TEST_DRIVER_PORT_FILE");
    }

    // Only a port number asks for a driver; the port it took is written for the test to read.
    void startsOnlyWhenAskedForAPort_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("starts");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("not a number") << QByteArray("yes") << false;
        QTest::newRow("past the last port") << QByteArray("65536") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
        QTest::newRow("any free port") << QByteArray("0") << true;
    }
    void startsOnlyWhenAskedForAPort() {
        QFETCH(QByteArray, value);
        QFETCH(bool, starts);
        const QString file = dir_->filePath("second-port");
        if (value.isNull())
            qunsetenv("KES_TEST_DRIVER");
        else
            qputenv("KES_TEST_DRIVER", value);
        qputenv("KES_TEST_DRIVER_PORT_FILE", file.toUtf8());
        kes::TestDriver* second = kes::TestDriver::startIfAsked(window_.get());
        QCOMPARE(second != nullptr, starts);
        QFile written(file);
        QCOMPARE(written.exists(), starts);
        if (second) {
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray::number(second->port()) + '\n');
            QVERIFY(second->port() != driver_->port());
        }
        // the first driver's port file, from init()
        QFile first(dir_->filePath("port"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll().trimmed().toUInt(), driver_->port());
    }

    void aTakenPortIsRefused() {
        qputenv("KES_TEST_DRIVER", QByteArray::number(driver_->port()));
        qputenv("KES_TEST_DRIVER_PORT_FILE", dir_->filePath("taken").toUtf8());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("test driver: cannot listen on 127.0.0.1:"));
        QVERIFY(!kes::TestDriver::startIfAsked(window_.get()));
        QVERIFY(!QFile::exists(dir_->filePath("taken")));
    }

    // Each line that is not a sound request gets an error answer (with its id when it has one),
    // and the connection goes on answering.
    void malformedLinesAreAnswered_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("press button") << "not JSON";
        QTest::newRow("cut short") << QByteArray(R"({"cmd":"hello")") << "not JSON";
        QTest::newRow("bad UTF-8") << QByteArray("{\"cmd\":\"\xff\xfe\"}") << "not JSON";
        QTest::newRow("a list") << QByteArray("[1,2]") << "a request is a JSON object";
        QTest::newRow("a number") << QByteArray("7") << "not JSON"; // Qt's reader takes no bare value
        QTest::newRow("empty line") << QByteArray("") << "an empty line";
        QTest::newRow("blank line") << QByteArray("  \t") << "an empty line";
        QTest::newRow("no cmd") << QByteArray("{}") << "\"cmd\" is missing";
        QTest::newRow("cmd a number") << QByteArray(R"({"cmd":5})") << "\"cmd\" must be a text";
        QTest::newRow("unknown cmd") << QByteArray(R"({"cmd":"fly","id":7})") << "unknown cmd \"fly\"";
        QTest::newRow("press without name") << QByteArray(R"({"cmd":"press"})") << "\"name\" is missing";
        QTest::newRow("name a number")
            << QByteArray(R"({"cmd":"press","name":7})") << "\"name\" must be a text";
        QTest::newRow("name empty") << QByteArray(R"({"cmd":"find","name":""})") << "\"name\" is empty";
        QTest::newRow("under unknown")
            << QByteArray(R"({"cmd":"find","name":"button","under":"nowhere"})") << "no item \"nowhere\"";
        QTest::newRow("type without text")
            << QByteArray(R"({"cmd":"type","name":"field"})") << "\"text\" must be a text";
        QTest::newRow("replace not a flag")
            << QByteArray(R"({"cmd":"type","name":"field","text":"a","replace":1})")
            << "\"replace\" must be true or false";
        QTest::newRow("get without property")
            << QByteArray(R"({"cmd":"get","name":"count"})") << "\"property\" is missing";
        QTest::newRow("wait without value")
            << QByteArray(R"({"cmd":"wait","name":"count","property":"text"})")
            << "a wait needs \"value\" or \"one_of\"";
        QTest::newRow("wait with both")
            << QByteArray(R"({"cmd":"wait","property":"title","value":1,"one_of":[1]})")
            << "a wait needs \"value\" or \"one_of\"";
        QTest::newRow("one_of not a list")
            << QByteArray(R"({"cmd":"wait","property":"title","one_of":1})") << "\"one_of\" must be a list";
        QTest::newRow("negative limit")
            << QByteArray(R"({"cmd":"wait","property":"title","value":1,"timeout_ms":-5})")
            << "\"timeout_ms\" must be a whole number from 0 to 600000";
        QTest::newRow("limit not whole")
            << QByteArray(R"({"cmd":"wait","property":"title","value":1,"timeout_ms":1.5})")
            << "\"timeout_ms\" must be a whole number";
        QTest::newRow("scroll without notches")
            << QByteArray(R"({"cmd":"scroll","name":"list"})") << "\"dy\" or \"dx\" must be given";
        QTest::newRow("scroll too far") << QByteArray(R"({"cmd":"scroll","name":"list","dy":1000})")
                                        << "\"dy\" must be a whole number from -100 to 100";
        QTest::newRow("no such key") << QByteArray(R"({"cmd":"key","keys":"Klingon"})")
                                     << "is not a key sequence";
        QTest::newRow("grab without path") << QByteArray(R"({"cmd":"grab"})") << "\"path\" is missing";
    }
    void malformedLinesAreAnswered() {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        const QJsonObject answer = sendLine(line);
        QCOMPARE(answer.value("ok"), QJsonValue(false));
        QVERIFY2(answer.value("error").toString().contains(error),
                 qPrintable(answer.value("error").toString()));
        if (line.contains("\"id\":7"))
            QCOMPARE(answer.value("id"), QJsonValue(7));
        QCOMPARE(ask({{"cmd", "hello"}, {"id", "after"}}),
                 (QJsonObject{{"ok", true},
                              {"id", "after"},
                              {"pid", QCoreApplication::applicationPid()},
                              {"title", "驱动测试"},
                              {"shown", true},
                              {"exposed", true},
                              {"width", 400},
                              {"height", 300}}));
    }

    // One error for a line too long to be a request, however it arrives; then the next line is
    // read as a request again. Lines ending in CR LF are taken too.
    void aTooLongLineIsOneError() {
        const QByteArray longLine(kes_max_line() + 10, 'a');
        socket_->write(longLine.left(1000));
        QTest::qWait(20);
        socket_->write(longLine.mid(1000));
        socket_->write("\n{\"cmd\":\"hello\",\"id\":2}\r\n");
        const QJsonObject first = next();
        QCOMPARE(first.value("ok"), QJsonValue(false));
        QVERIFY(first.value("error").toString().contains("longer than"));
        const QJsonObject second = next();
        QCOMPARE(second.value("id"), QJsonValue(2));
        QCOMPARE(second.value("ok"), QJsonValue(true));
        QVERIFY(!socket_->canReadLine());
    }
    static qsizetype kes_max_line() { return 1 << 20; }

    // A press is a click at the item's centre, through the window: it goes where a user's would,
    // and is refused for what a user could not press.
    void pressClicksWhereAUserWould_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("error");
        QTest::newRow("a button") << "button" << 1 << "";
        QTest::newRow("disabled") << "disabledButton" << 0 << "\"disabledButton\" is disabled";
        QTest::newRow("hidden") << "hiddenBox" << 0 << "\"hiddenBox\" is not shown";
        QTest::newRow("transparent") << "clearBox" << 0 << "\"clearBox\" is not shown";
        QTest::newRow("outside the window") << "offside" << 0 << "\"offside\" is not shown";
        QTest::newRow("centre outside the window")
            << "halfOut" << 0 << "the centre of \"halfOut\" is out of sight";
        QTest::newRow("not there") << "nothing" << 0 << "no item \"nothing\"";
        QTest::newRow("not an item") << "probe" << 0 << "\"probe\" is not an item";
    }
    void pressClicksWhereAUserWould() {
        QFETCH(QString, name);
        QFETCH(int, presses);
        QFETCH(QString, error);
        const QJsonObject answer = ask({{"cmd", "press"}, {"name", name}});
        QCOMPARE(answer.value("ok"), QJsonValue(error.isEmpty()));
        QVERIFY2(answer.value("error").toString().contains(error),
                 qPrintable(answer.value("error").toString()));
        if (error.isEmpty()) {
            QCOMPARE(answer.value("x"), QJsonValue(80));
            QCOMPARE(answer.value("y"), QJsonValue(15));
        }
        QCOMPARE(this->presses(), presses);
    }

    void aModalPopupTakesThePressMeantForWhatItCovers() {
        QCOMPARE(ask({{"cmd", "press"}, {"name", "openPopup"}}).value("ok"), QJsonValue(true));
        QTRY_VERIFY(item("popupButton") && item("popupButton")->isVisible());
        QCOMPARE(ask({{"cmd", "get"}, {"name", "popup"}, {"property", "@shown"}}).value("value"),
                 QJsonValue(true));
        // the click outside closes the popup instead of pressing the button below
        QCOMPARE(ask({{"cmd", "press"}, {"name", "button"}}).value("ok"), QJsonValue(true));
        QCOMPARE(presses(), 0);
        QCOMPARE(
            ask({{"cmd", "wait"}, {"name", "popup"}, {"property", "visible"}, {"value", false}}).value("ok"),
            QJsonValue(true));
        QCOMPARE(ask({{"cmd", "press"}, {"name", "button"}}).value("ok"), QJsonValue(true));
        QCOMPARE(presses(), 1);
    }

    void typesAsAKeyboardWould() {
        auto type = [&](const QString& text, bool replace = false) {
            QJsonObject r{{"cmd", "type"}, {"name", "field"}, {"text", text}};
            if (replace)
                r.insert("replace", true);
            return ask(r);
        };
        const QString first = QStringLiteral("Ab 1-中文✓😀");
        QCOMPARE(type(first), (QJsonObject{{"ok", true}, {"text", first}}));
        QCOMPARE(type("de").value("text"), QJsonValue(first + "de"));
        QCOMPARE(type("x", true).value("text"), QJsonValue("x"));
        QCOMPARE(type("", true).value("text"), QJsonValue(""));
        QCOMPARE(type("ok").value("text"), QJsonValue("ok"));
        const QJsonObject enter = ask({{"cmd", "key"}, {"keys", "Return"}});
        QCOMPARE(enter, (QJsonObject{{"ok", true}, {"focus", "field"}}));
        QCOMPARE(root_->property("accepted").toString(), QStringLiteral("ok"));
        // select all and type over it, through the key sequence
        QCOMPARE(ask({{"cmd", "key"}, {"keys", "Ctrl+A"}}).value("ok"), QJsonValue(true));
        QCOMPARE(ask({{"cmd", "key"}, {"keys", "Shift+Z"}}).value("ok"), QJsonValue(true));
        QCOMPARE(item("field")->property("text").toString(), QStringLiteral("Z"));
        const QJsonObject label = ask({{"cmd", "type"}, {"name", "count"}, {"text", "x"}});
        QCOMPARE(label.value("error"), QJsonValue("\"count\" did not take the keyboard focus"));
    }

    void readsPropertiesAsJson_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        auto get = [](const QString& name, const QString& property) {
            QJsonObject r{{"cmd", "get"}, {"property", property}};
            if (!name.isEmpty())
                r.insert("name", name);
            return r;
        };
        QTest::newRow("text") << get("count", "text") << QJsonValue("n=0") << "";
        QTest::newRow("a QML property") << get("root", "presses") << QJsonValue(0) << "";
        QTest::newRow("the window's") << get("", "title") << QJsonValue("驱动测试") << "";
        QTest::newRow("an enumeration by its key") << get("probe", "mode") << QJsonValue("First") << "";
        QTest::newRow("into a map") << get("probe", "record.email") << QJsonValue("a@kestrel.test") << "";
        QTest::newRow("deeper") << get("probe", "record.nested.n") << QJsonValue(3) << "";
        QTest::newRow("a list") << get("probe", "record.list") << QJsonValue(QJsonArray{"x", "y"}) << "";
        QTest::newRow("an object") << get("probe", "buddy")
                                   << QJsonValue(QJsonObject{{"class", "Probe"}, {"objectName", "probe"}})
                                   << "";
        QTest::newRow("through an object") << get("probe", "buddy.mode") << QJsonValue("First") << "";
        QTest::newRow("shown") << get("button", "@shown") << QJsonValue(true) << "";
        QTest::newRow("hidden") << get("hiddenBox", "@shown") << QJsonValue(false) << "";
        QTest::newRow("hidden exists") << get("hiddenBox", "@exists") << QJsonValue(true) << "";
        QTest::newRow("missing exists") << get("nothing", "@exists") << QJsonValue(false) << "";
        QTest::newRow("missing shown") << get("nothing", "@shown") << QJsonValue(false) << "";
        QTest::newRow("popup not shown") << get("popup", "@shown") << QJsonValue(false) << "";
        QTest::newRow("under") << QJsonObject{{"cmd", "get"},
                                              {"name", "row3"},
                                              {"under", "list"},
                                              {"property", "text"}}
                               << QJsonValue("row 3") << "";
        QTest::newRow("missing item") << get("nothing", "text") << QJsonValue() << "no item \"nothing\"";
        QTest::newRow("missing property")
            << get("count", "colour") << QJsonValue() << "count has no property \"colour\"";
        QTest::newRow("missing key") << get("probe", "record.phone") << QJsonValue()
                                     << "probe.record has no property \"phone\"";
        QTest::newRow("past a text") << get("count", "text.length") << QJsonValue()
                                     << "count.text has no property \"length\"";
        QTest::newRow("empty step") << get("probe", "record..email") << QJsonValue()
                                    << "is not a property path";
    }
    void readsPropertiesAsJson() {
        QFETCH(QJsonObject, request);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        const QJsonObject answer = ask(request);
        if (error.isEmpty())
            QCOMPARE(answer, (QJsonObject{{"ok", true}, {"value", value}}));
        else
            QVERIFY2(!answer.value("ok").toBool() && answer.value("error").toString().contains(error),
                     qPrintable(QJsonDocument(answer).toJson()));
    }

    void waitsUntilAValueIsReached() {
        // already there
        QJsonObject now = ask({{"cmd", "wait"}, {"name", "count"}, {"property", "text"}, {"value", "n=0"}});
        QCOMPARE(now.value("ok"), QJsonValue(true));
        QVERIFY(now.value("waited_ms").toInt() < 1000);
        // reached later, while the event loop runs on
        QTimer::singleShot(60, probe_, [this] { probe_->setMode(Probe::Mode::Third); });
        const QJsonObject later = ask({{"cmd", "wait"},
                                       {"name", "probe"},
                                       {"property", "mode"},
                                       {"one_of", QJsonArray{"Second", "Third"}},
                                       {"timeout_ms", 5000}});
        QCOMPARE(later.value("ok"), QJsonValue(true));
        QCOMPARE(later.value("value"), QJsonValue("Third"));
        QVERIFY(later.value("waited_ms").toInt() >= 50);
        // an item that is not there waits as null
        QCOMPARE(
            ask({{"cmd", "wait"}, {"name", "nothing"}, {"property", "text"}, {"value", QJsonValue::Null}})
                .value("ok"),
            QJsonValue(true));
        QCOMPARE(ask({{"cmd", "wait"}, {"name", "hiddenBox"}, {"property", "@shown"}, {"value", false}})
                     .value("ok"),
                 QJsonValue(true));
    }

    void aWaitThatRunsOutSaysWhatItSaw() {
        const QJsonObject answer = ask({{"cmd", "wait"},
                                        {"name", "count"},
                                        {"property", "text"},
                                        {"value", "n=9"},
                                        {"timeout_ms", 100},
                                        {"id", "w"}});
        QCOMPARE(answer.value("ok"), QJsonValue(false));
        QCOMPARE(answer.value("error"), QJsonValue("count.text was \"n=0\" after 100 ms, not \"n=9\""));
        QCOMPARE(answer.value("value"), QJsonValue("n=0"));
        QCOMPARE(answer.value("id"), QJsonValue("w"));
        QVERIFY(answer.value("waited_ms").toInt() >= 100);
        const QJsonObject any = ask({{"cmd", "wait"},
                                     {"name", "probe"},
                                     {"property", "mode"},
                                     {"one_of", QJsonArray{"Second", "Third"}},
                                     {"timeout_ms", 0}});
        QCOMPARE(any.value("error"),
                 QJsonValue("probe.mode was \"First\" after 0 ms, not one of [\"Second\",\"Third\"]"));
        // no waiting mends a property that is not there
        QElapsedTimer t;
        t.start();
        const QJsonObject fault = ask({{"cmd", "wait"},
                                       {"name", "count"},
                                       {"property", "colour"},
                                       {"value", 1},
                                       {"timeout_ms", 60000}});
        QCOMPARE(fault.value("error"), QJsonValue("count has no property \"colour\""));
        QVERIFY(t.elapsed() < 30000);
    }

    // The requests behind a wait are answered after it, in order; another connection is answered
    // meanwhile.
    void aWaitHoldsBackOnlyItsOwnConnection() {
        socket_->write(QJsonDocument(QJsonObject{{"cmd", "wait"},
                                                 {"name", "probe"},
                                                 {"property", "mode"},
                                                 {"value", "Second"},
                                                 {"timeout_ms", 20000},
                                                 {"id", 1}})
                           .toJson(QJsonDocument::Compact) +
                       "\n{\"cmd\":\"get\",\"name\":\"probe\",\"property\":\"mode\",\"id\":2}\n");
        std::unique_ptr<QTcpSocket> other = connectClient();
        QVERIFY(other);
        other->write("{\"cmd\":\"hello\",\"id\":\"other\"}\n");
        QCOMPARE(next(*other).value("id"), QJsonValue("other"));
        QVERIFY(!socket_->canReadLine());
        probe_->setMode(Probe::Mode::Second);
        const QJsonObject wait = next();
        QCOMPARE(wait.value("id"), QJsonValue(1));
        QCOMPARE(wait.value("ok"), QJsonValue(true));
        QCOMPARE(next(), (QJsonObject{{"ok", true}, {"id", 2}, {"value", "Second"}}));
    }

    void listsTheItemsShown() {
        const QJsonArray all = ask({{"cmd", "items"}}).value("items").toArray();
        QStringList names;
        for (const QJsonValue& v : all)
            names << v.toObject().value("name").toString();
        for (const char* shown : {"root", "swatch", "button", "count", "field", "list", "row0", "halfOut"})
            QVERIFY2(names.contains(QLatin1String(shown)), shown);
        for (const char* hidden : {"hiddenBox", "clearBox", "offside", "popupButton"})
            QVERIFY2(!names.contains(QLatin1String(hidden)), hidden);
        const QJsonObject button = all.at(names.indexOf("button")).toObject();
        QCOMPARE(button, (QJsonObject{{"name", "button"},
                                      {"class", "Button"},
                                      {"enabled", true},
                                      {"x", 30},
                                      {"y", 0},
                                      {"width", 100},
                                      {"height", 30},
                                      {"text", "按我"}}));
        const QJsonArray rows = ask({{"cmd", "items"}, {"under", "list"}}).value("items").toArray();
        QVERIFY(!rows.isEmpty());
        for (const QJsonValue& v : rows)
            QVERIFY(!v.toObject().value("name").toString().startsWith("button"));
        // rows the list shows, by their text, in order
        QCOMPARE(find("row1").value("text"), QJsonValue("row 1"));
    }
    QJsonObject find(const QString& name) { return ask({{"cmd", "find"}, {"name", name}}); }

    void findDescribesAnItem() {
        QCOMPARE(find("disabledButton"), (QJsonObject{{"ok", true},
                                                      {"name", "disabledButton"},
                                                      {"class", "Button"},
                                                      {"shown", true},
                                                      {"enabled", false},
                                                      {"x", 30},
                                                      {"y", 40},
                                                      {"width", 100},
                                                      {"height", 30},
                                                      {"text", "不可用"}}));
        QCOMPARE(find("probe"),
                 (QJsonObject{{"ok", true}, {"name", "probe"}, {"class", "Probe"}, {"shown", true}}));
        QCOMPARE(find("hiddenBox").value("shown"), QJsonValue(false));
    }

    // The wheel turns the list under the item's centre; the rows it scrolled out of its view
    // (cut away by its clip, though inside the window) are no longer shown or pressable.
    void scrollTurnsTheWheelOverAList() {
        QQuickItem* list = item("list");
        QCOMPARE(list->property("contentY").toDouble(), 0.0);
        QCOMPARE(ask({{"cmd", "scroll"}, {"name", "row2"}, {"dy", 1}}).value("ok"), QJsonValue(true));
        QTRY_VERIFY(list->property("contentY").toDouble() > 40 && !list->property("moving").toBool());
        const int top = static_cast<int>(list->property("contentY").toDouble()) / 20;
        const QString seen = QStringLiteral("row%1").arg(top + 1);
        QCOMPARE(ask({{"cmd", "get"}, {"name", seen}, {"property", "@shown"}}).value("value"),
                 QJsonValue(true));
        QCOMPARE(ask({{"cmd", "get"}, {"name", "row0"}, {"property", "@shown"}}).value("value"),
                 QJsonValue(false));
        QVERIFY(ask({{"cmd", "press"}, {"name", "row0"}}).value("error").toString().contains("is not shown"));
        // back up
        QCOMPARE(ask({{"cmd", "scroll"}, {"name", "list"}, {"dy", -5}}).value("ok"), QJsonValue(true));
        QTRY_COMPARE(list->property("contentY").toDouble(), 0.0);
    }

    void grabWritesThePicture() {
        const QString path = dir_->filePath("shot.png");
        const QJsonObject answer = ask({{"cmd", "grab"}, {"path", path}});
        QCOMPARE(answer.value("ok"), QJsonValue(true));
        const QImage image(path);
        QCOMPARE(image.size(), window_->size() * window_->devicePixelRatio());
        QCOMPARE(image.pixelColor(5, 5), QColor("#ff0000"));
        QCOMPARE(answer.value("width"), QJsonValue(image.width()));
        const QJsonObject nowhere =
            ask({{"cmd", "grab"}, {"path", dir_->filePath("no/such/folder/shot.png")}});
        QVERIFY(nowhere.value("error").toString().startsWith("could not write"));
    }

    void closeClosesAfterItsAnswer() {
        QCOMPARE(ask({{"cmd", "close"}}), (QJsonObject{{"ok", true}}));
        QTRY_VERIFY(!window_->isVisible());
        QCOMPARE(ask({{"cmd", "press"}, {"name", "button"}}).value("error"),
                 QJsonValue("the window is not shown"));
        QCOMPARE(ask({{"cmd", "grab"}, {"path", dir_->filePath("closed.png")}}).value("error"),
                 QJsonValue("the window is not exposed"));
    }
};

QTEST_MAIN(TestDriverTest)
#include "test_driver_test.moc"
