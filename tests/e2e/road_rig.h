#pragma once
// One road of the product, end to end: the library's shell controller against the devservice
// and the real host core on the Linux stand-in, whose outside programs are the fakes (installed
// in the component folder, or downloaded from the devservice by the real download path). Each
// rig has its own XDG folders, service, local proxy port and host messenger.
#include "app/shell/shell_state.h"
#include "tests/support/dev_service.h"
#include "tools/in_process_host/in_process_host.h"

#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace kes::test {

// Sits around the real handler: may hold a call back for a while, or answer it with false
// without passing it on (a host that will not stop).
class HostInterposer {
  public:
    HandlerFn around(HandlerFn handler);

    void delay(const std::string& method, std::chrono::milliseconds productTime);
    void refuse(const std::string& method); // answered false, never run
    void clear();

  private:
    struct Rule {
        std::chrono::milliseconds delay{0};
        bool refuse = false;
    };
    std::mutex mu_;
    std::map<std::string, Rule> rules_;
};

struct RoadOptions {
    bool installComponents = true; // the fakes already in the component folder
    QString downloadsDir;          // what the service offers for download, when not the fakes
};

class RoadRig {
  public:
    explicit RoadRig(QObject* context, RoadOptions options = {});
    ~RoadRig();

    bool ready() const { return ready_; }
    DevService dev;
    std::unique_ptr<ShellState> shell;
    QStringList toasts;
    QList<double> progress; // what the component dialog showed
    int dialogOpened = 0;
    HostInterposer& host() { return *interposer_; }
    Core core() const { return shell->core(); }

    // The user record and the lines, as the frame's refresh loads them (without its measurement).
    bool signIn();
    // A fresh frame, as after a restart of the client; the host keeps what it runs.
    void restartFrame();

    // The host, asked directly.
    QString hostStatus();
    bool proxyProcessAlive();
    bool systemProxyOurs();
    bool systemProxyEnabled();
    // The fake tunnel service's daemon dies (the service manager then reports it stopped).
    bool killTunnelDaemon();

    QString componentDir() const;
    // Where the host keeps the copies of the components it starts.
    QString protectedDir() const;
    QString exitSeenDirectly();    // what the service echo says to a direct caller
    QStringList connectRequests(); // node ids of the connect requests, in order
    int localProxyPort() const { return proxyPort_; }

    static QJsonObject nodesState();

  private:
    void makeShell();
    QTemporaryDir root_;
    std::unique_ptr<HostInterposer> interposer_;
    std::unique_ptr<InProcessHost> host_;
    QObject* context_;
    int proxyPort_ = 0;
    bool ready_ = false;
};

} // namespace kes::test
