#include "app/startup/main.h"

#include "app/platform/tls_library.h"
#include "app/services/log/app_log.h"
#include "app/services/preferences.h"
#include "app/services/vpn_channel.h"
#include "app/startup/qml_module.h"
#include "app/startup/window_hooks.h"
#include "app/theme/look.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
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
    kes::platform::keepTlsLibraryUntilExit(); // before the first request
    kes::logs::start();
    kes::bindLibraryVpnChannel(messenger);

    auto* engine = new QQmlEngine;
    kes::setUpQmlEngine(*engine);
    // The look follows the stored choice, from the first frame on and whenever it changes.
    auto* preferences = new kes::Preferences(engine);
    kes::Look::instance().setAppearance(preferences->appearance());
    QObject::connect(preferences, &kes::Preferences::appearanceChanged, preferences,
                     [preferences] { kes::Look::instance().setAppearance(preferences->appearance()); });
    QList<QQmlError> errors;
    QObject::connect(engine, &QQmlEngine::warnings, engine,
                     [&errors](const QList<QQmlError>& more) { errors << more; });
    QQmlComponent component(engine, kRootUrl, QQmlComponent::PreferSynchronous);
    QObject* root = component.create(engine->rootContext());
    errors << component.errors();
    QObject::disconnect(engine, &QQmlEngine::warnings, engine, nullptr);

    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window || component.isError()) {
        const QString why = root ? QStringLiteral("%1 is not a window").arg(kRootUrl.toString())
                                 : QStringLiteral("%1 did not load: %2").arg(kRootUrl.toString(), describe(errors));
        delete root;
        delete engine;
        lastFailure() = why.toUtf8();
        if (failure)
            *failure = lastFailure().constData();
        return nullptr;
    }
    kes::attachWindowHooks(window);
    // The views go before the application object does, while the event loop still runs.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [window, engine] {
        delete window;
        delete engine;
    });
    return window;
}
