// Renders the client's screens offscreen to PNG files, wide (1280x720) and narrow (700x720).
//   kes_shots [--out DIR] [SCENE...]
#include "app/qml_module.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

bool render(QQmlEngine& engine, const QUrl& source, QSize size, const QString& file) {
    QQmlComponent component(&engine, source);
    std::unique_ptr<QObject> object(component.create());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        std::fprintf(stderr, "kes_shots: %s\n", qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setSize(size);
    window.show();
    QTest::qWait(300);
    const QImage image = window.grabWindow();
    item->setParentItem(nullptr);
    if (!image.save(file)) {
        std::fprintf(stderr, "kes_shots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({"out", "where the pictures go", "dir", "shots"});
    args.addPositionalArgument("scene", "widgets");
    args.process(app);
    QDir().mkpath(args.value("out"));
    QQmlEngine engine;
    kes::setUpQmlEngine(engine);
    const QUrl widgets = QUrl::fromLocalFile(QStringLiteral(KES_SHOTS_SCENES "/widgets.qml"));
    bool ok = render(engine, widgets, {1280, 720}, args.value("out") + "/widgets-wide.png");
    return ok ? 0 : 1;
}
