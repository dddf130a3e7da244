// kestrel: the program the user starts. It takes administrator rights (relaunching itself
// elevated when it has none), loads the application library from "data", binds the host core
// to its end of the channel and shows the library's window until it is closed. Closing it leaves a
// tunnel, the proxy and the system proxy as they are; the next start finds them.
#include "host/core/host_channel.h"
#include "host/core/system_events.h"
#include "host/core/host_log.h"
#include "host/core/zone_marks.h"
#include "host/main/app_library.h"
#include "host/main/host_window.h"
#include "host/main/scene_graph_choice.h"
#include "host/main/startup.h"
#include "host/platform/desktop.h"

#include "channel/qt/qt_poster.h"

#include <QApplication>
#include <QSGRendererInterface>
#include <cstdio>

namespace {

// Test builds can be told to say when the first frame is drawn ("report"), and then to close
// the window as a user would ("close"): the start-up tests and figures watch for this line.
std::function<void()> firstFrameHook(QQuickWindow* window) {
#ifdef KES_TEST_HOOKS
    const QByteArray mode = qgetenv("KES_FIRST_FRAME");
    if (mode.isEmpty())
        return {};
    return [window, close = mode == "close"] {
        const QRect frame = window->frameGeometry();
        const QSGRendererInterface::GraphicsApi api = window->rendererInterface()->graphicsApi();
        const char* sceneGraph = api == QSGRendererInterface::Software     ? "software"
                                 : api == QSGRendererInterface::OpenGL     ? "opengl"
                                 : api == QSGRendererInterface::Direct3D11 ? "d3d11"
                                                                           : "other";
        std::printf("{\"firstFrame\":true,\"title\":\"%s\",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,"
                    "\"sceneGraph\":\"%s\"}\n",
                    window->title().toUtf8().constData(), frame.x(), frame.y(), frame.width(), frame.height(),
                    sceneGraph);
        std::fflush(stdout);
        if (close)
            window->close();
    };
#else
    (void)window;
    return {};
#endif
}

int runWindow(int argc, char** argv, const std::vector<std::string>& appArguments, bool minimized) {
    kes::host::Platform& platform = kes::host::systemPlatform();
    // Before any window: without a GPU, Qt Quick's own software scene graph rather than OpenGL or
    // Direct3D drawn on the CPU; the environment's explicit choice stands.
    const QByteArray quickBackend = qgetenv("QT_QUICK_BACKEND");
    const QByteArray rhiBackend = qgetenv("QSG_RHI_BACKEND");
    const auto view = [](const QByteArray& b) {
        return std::string_view(b.constData(), static_cast<size_t>(b.size()));
    };
    if (kes::host::softwareSceneGraphWanted({view(quickBackend), view(rhiBackend)},
                                            kes::host::graphicsRasteriser))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A QApplication rather than a QGuiApplication: the tray icon's menu is a QMenu.
    QApplication app(argc, argv);
    kes::host::startHostLog(platform);
    // Channel calls run on the messenger's platform thread, one at a time; replies come back here.
    auto messenger = kes::host::makeHostMessenger(kes::qtPoster(&app), platform);
    // Wakes and network changes reach the library on the messenger, so they go before it does.
    kes::host::SystemEvents systemEvents(*messenger);

    kes::host::AppLibrary library(kes::host::AppLibrary::defaultPath());
    QQuickWindow* window = library.start(*messenger, appArguments);
    if (!window) {
        std::fprintf(stderr, "Failed to create view controller.\n%s\n",
                     library.failure().toUtf8().constData());
        return 1;
    }
    kes::host::HostWindow host(window, platform.registry);
    host.show(firstFrameHook(window), minimized);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    kes::host::Platform& platform = kes::host::systemPlatform();
    kes::host::stripZoneMarks(platform);
    const std::vector<std::string> args = kes::host::processArguments(argc, argv);
    const kes::host::Startup startup = kes::host::decideStartup(args, platform.elevation, platform.paths);
    if (startup.relaunched)
        return 0;
    kes::host::attachConsole();
    kes::host::enterUiThread();
    const int rc = runWindow(argc, argv, startup.appArguments, startup.minimized);
    kes::host::leaveUiThread();
    return rc;
}
