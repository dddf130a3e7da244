// Stand-ins for the application library, to start the real host program with: one records the
// arguments its entry receives (a JSON line per call in $KES_STUB_RECORD, with the process id)
// and hands back a plain window, or refuses with a reason when $KES_STUB_REFUSE is set; the
// other has no entry point at all.
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

namespace kes {
class BinaryMessenger;
}

#ifdef KES_STUB_WITH_ENTRY
extern "C" Q_DECL_EXPORT QQuickWindow* kes_app_main(kes::BinaryMessenger* messenger, int argc,
                                                    const char* const* argv, const char** failure) {
    QJsonArray args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    QFile record(qEnvironmentVariable("KES_STUB_RECORD"));
    if (record.open(QIODevice::Append)) {
        QJsonObject line{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                         {QStringLiteral("args"), args},
                         {QStringLiteral("messenger"), messenger != nullptr},
                         {QStringLiteral("argvEnds"), argv[argc] == nullptr}};
        record.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    static QByteArray reason;
    if (qEnvironmentVariableIsSet("KES_STUB_REFUSE")) {
        reason = qgetenv("KES_STUB_REFUSE");
        *failure = reason.constData();
        return nullptr;
    }
    auto* window = new QQuickWindow;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [window] { delete window; });
    return window;
}
#else
extern "C" Q_DECL_EXPORT int kes_app_something_else() {
    return 0;
}
#endif
