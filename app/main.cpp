#include "app/main.h"

#include "app/initial_route.h"
#include "app/qml_module.h"
#include "app/services/store.h"
#include "app/services/vpn_channel.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

const QUrl kRootUrl(QStringLiteral("qrc:/Kestrel/Main.qml"));

QByteArray& lastFailure() {
    static QByteArray text;
    return text;
}

QString describe(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& e : errors)
        lines << e.toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

extern "C" QQuickWindow* kes_app_main(kes::BinaryMessenger* messenger, int argc, const char* const* argv,
                                      const char** failure) {
    (void)argc;
    (void)argv;
    kes::bindVpnChannel(messenger);
    auto* engine = new QQmlApplicationEngine;
    kes::setUpQmlEngine(*engine);
    QList<QQmlError> errors;
    QObject::connect(engine, &QQmlEngine::warnings, engine,
                     [&errors](const QList<QQmlError>& more) { errors << more; });
    engine->setInitialProperties({{QStringLiteral("initialRoute"), kes::initialRoute(kes::Store::token())}});
    engine->load(kRootUrl);
    QObject::disconnect(engine, &QQmlEngine::warnings, engine, nullptr);

    QQuickWindow* window = nullptr;
    if (!engine->rootObjects().isEmpty())
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    if (!window) {
        const QString why = engine->rootObjects().isEmpty()
                                ? QStringLiteral("%1 did not load: %2").arg(kRootUrl.toString(), describe(errors))
                                : QStringLiteral("%1 is not a window").arg(kRootUrl.toString());
        delete engine;
        lastFailure() = why.toUtf8();
        if (failure)
            *failure = lastFailure().constData();
        return nullptr;
    }
    // The views go before the application object does, while the event loop still runs.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [engine] { delete engine; });
    return window;
}
