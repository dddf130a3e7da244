// The real host program started as a user would, from a folder of its own with a "data" folder
// beside it: which arguments reach the library, the relaunch through the stand-in's elevation,
// the window it shows, and a library that cannot be used.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Generous: a start under a loaded machine; nothing here waits this long when it works.
constexpr int kStartLimitMs = 30000;

enum class Library { Recording, NoEntry, Missing, Real };

class Install {
  public:
    explicit Install(Library library) {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("data")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("home/XDG_RUNTIME_DIR")));
        QFile::setPermissions(dir_.filePath(QStringLiteral("home/XDG_RUNTIME_DIR")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program_ = dir_.filePath(QStringLiteral("kestrel"));
        QVERIFY(QFile::copy(QStringLiteral(KES_KESTREL_PATH), program_));
        const QString lib = dir_.filePath(QStringLiteral("data/libapp.so"));
        switch (library) {
        case Library::Recording: QVERIFY(QFile::link(QStringLiteral(KES_STUB_APP_PATH), lib)); break;
        case Library::NoEntry: QVERIFY(QFile::link(QStringLiteral(KES_STUB_NOENTRY_PATH), lib)); break;
        case Library::Real: QVERIFY(QFile::link(QStringLiteral(KES_APP_PATH), lib)); break;
        case Library::Missing: break;
        }
    }

    // The stand-in's state and the client's preferences stay in this folder.
    QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> extra) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KES_STUB_RECORD"), recordPath());
        env.insert(QStringLiteral("KES_FIRST_FRAME"), QStringLiteral("close"));
        env.insert(QStringLiteral("KES_FAKE_ELEVATED"), QStringLiteral("1"));
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QLatin1String(v), dir_.filePath(QStringLiteral("home/") + QLatin1String(v)));
        for (const auto& [name, value] : extra)
            env.insert(QLatin1String(name), QString::fromUtf8(value));
        return env;
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        qint64 pid = 0;
    };
    Run run(const QStringList& args, const QProcessEnvironment& env) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program_, args);
        Run r;
        if (!p.waitForStarted(kStartLimitMs))
            return r;
        r.pid = p.processId();
        if (!p.waitForFinished(kStartLimitMs))
            p.kill();
        p.waitForFinished();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // The entry's calls so far, once `count` of them are there (a relaunched copy is detached).
    QList<QJsonObject> records(int count) const {
        QList<QJsonObject> out = readRecords();
        for (QDeadlineTimer limit(kStartLimitMs); out.size() < count && !limit.hasExpired(); out = readRecords())
            QTest::qWait(20);
        return out;
    }
    QList<QJsonObject> readRecords() const {
        QList<QJsonObject> out;
        QFile f(recordPath());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }

  private:
    QString recordPath() const { return dir_.filePath(QStringLiteral("entry-calls.jsonl")); }

    QTemporaryDir dir_;
    QString program_;
};

QStringList argsOf(const QJsonObject& record) {
    QStringList out;
    for (const QJsonValue& v : record.value(QStringLiteral("args")).toArray())
        out << v.toString();
    return out;
}

QJsonObject firstFrame(const QByteArray& out) {
    for (const QByteArray& line : out.split('\n'))
        if (line.contains("\"firstFrame\""))
            return QJsonDocument::fromJson(line).object();
    return {};
}

} // namespace

class KestrelStartupTest : public QObject {
    Q_OBJECT
  private slots:
    // Either switch goes, the others reach the library in their order; no relaunch is tried.
    void switchGivenTwice() {
        Install install(Library::Recording);
        auto r = install.run({QStringLiteral("x"), QStringLiteral("--kes-elevated"), QStringLiteral("y"),
                              QStringLiteral("--kes-elevated"), QStringLiteral("红隼")},
                             install.environment({{"KES_FAKE_ELEVATED", "0"}}));
        QCOMPARE(r.exitCode, 0);
        auto calls = install.records(1);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(argsOf(calls[0]), (QStringList{"x", "y", QStringLiteral("红隼")}));
        QCOMPARE(calls[0].value(QStringLiteral("pid")).toInteger(), r.pid);
        QVERIFY(calls[0].value(QStringLiteral("messenger")).toBool());
        QVERIFY(calls[0].value(QStringLiteral("argvEnds")).toBool());
    }

    // Unelevated: this process ends with 0 at once and an elevated copy, given only the switch,
    // opens the window; the arguments of the first start are not passed on.
    void relaunchedElevated() {
        Install install(Library::Recording);
        auto r = install.run({QStringLiteral("a"), QStringLiteral("b")},
                             install.environment({{"KES_FAKE_ELEVATED", "0"}}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(firstFrame(r.out).isEmpty());
        auto calls = install.records(1);
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].value(QStringLiteral("pid")).toInteger() != r.pid);
        QCOMPARE(argsOf(calls[0]), QStringList());
    }

    // A declined prompt: the same process goes on unelevated.
    void relaunchDeclined() {
        Install install(Library::Recording);
        auto r = install.run({QStringLiteral("a")},
                             install.environment({{"KES_FAKE_ELEVATED", "0"}, {"KES_FAKE_UAC", "decline"}}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!firstFrame(r.out).isEmpty());
        auto calls = install.records(1);
        QCOMPARE(calls[0].value(QStringLiteral("pid")).toInteger(), r.pid);
        QCOMPARE(argsOf(calls[0]), QStringList{"a"});
    }

    // A library that cannot be used never leaves an invisible process: the message, the reason,
    // exit code 1.
    void unusableLibrary_data() {
        QTest::addColumn<int>("library");
        QTest::addColumn<QByteArray>("refuse");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << int(Library::Missing) << QByteArray() << QByteArray("libapp.so");
        QTest::newRow("no entry point") << int(Library::NoEntry) << QByteArray() << QByteArray("kes_app_main");
        QTest::newRow("root fails") << int(Library::Recording) << QByteArray("Main.qml: no such type")
                                    << QByteArray("Main.qml: no such type");
    }
    void unusableLibrary() {
        QFETCH(int, library);
        QFETCH(QByteArray, refuse);
        QFETCH(QByteArray, reason);
        Install install(static_cast<Library>(library));
        auto env = install.environment({});
        if (!refuse.isEmpty())
            env.insert(QStringLiteral("KES_STUB_REFUSE"), QString::fromUtf8(refuse));
        auto r = install.run({}, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("Failed to create view controller.\n"), r.err.constData());
        QVERIFY2(r.err.contains(reason), r.err.constData());
        QVERIFY(firstFrame(r.out).isEmpty());
    }

    // The real library: its root window gets the title, place and size, is seen from its first
    // frame on, and closing it ends the program with 0.
    void realWindow() {
        Install install(Library::Real);
        auto r = install.run({}, install.environment({}));
        QCOMPARE(r.exitCode, 0);
        const QJsonObject frame = firstFrame(r.out);
        QVERIFY2(!frame.isEmpty(), (r.out + r.err).constData());
        QCOMPARE(frame.value(QStringLiteral("title")).toString(), QStringLiteral("红隼加速器"));
        QCOMPARE(frame.value(QStringLiteral("x")).toInt(), 10);
        QCOMPARE(frame.value(QStringLiteral("y")).toInt(), 10);
        QCOMPARE(frame.value(QStringLiteral("width")).toInt(), 1280);
        QCOMPARE(frame.value(QStringLiteral("height")).toInt(), 720);
        QCOMPARE(r.out.count("\"firstFrame\""), 1);
    }
};

QTEST_GUILESS_MAIN(KestrelStartupTest)
#include "kestrel_startup_test.moc"
