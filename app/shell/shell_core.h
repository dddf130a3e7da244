#pragma once
// The signed-in state that the flows work on. It is shared by every running flow, so a flow
// that outlives the frame still has valid state to finish on; `alive` says whether the frame is
// still shown, and every step that would redraw or show a toast checks it first.
#include "app/services/probe_stat.h"
#include "app/services/vpn_state.h"
#include "app/shell/line_measurement.h"
#include "app/shell/line_measures.h"
#include "app/shell/node_list.h"
#include "app/shell/page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kes {

class ShellState;

// What the flows use from the component downloads and the line measurement; replaceable so a
// test can drive the flows without them.
struct ShellHooks {
    // Makes sure the tunnel (false) or fallback proxy (true) component is present, with its
    // dialog; throws KernelError.
    std::function<QCoro::Task<void>(bool fallbackProxy)> ensureComponent;
    std::function<QCoro::Task<LineMeasurement>(QList<QJsonObject> nodes)> measure;
    std::function<std::optional<QString>(const NodeList&, const LineMeasures&,
                                         const std::optional<QString>& exclude)>
        choose;
};

// Who starts a connect or disconnect: a heal may run its own while `healing` is set; nobody else.
enum class Caller { user, guard, heal };

struct ShellCore {
    // members of the controller
    Page tab = Page::Home;
    std::optional<QJsonObject> me;
    NodeList nodes;
    PingMap pings;
    ProbeMap probes;
    // The two maps as the choice reads them, for `nodes`: made when a measurement arrives and
    // again whenever the lines or the maps are other ones (measuresNow()).
    LineMeasures measures;
    std::optional<QString> currentId;
    VpnState vpnState = VpnState::disconnected;
    bool busy = false;
    bool autoMode = true;
    bool pinging = false;
    // While a measurement runs: the endpoints whose echo has not come yet, and the echoes that
    // have (shown at once; `pings` is replaced as a whole when the measurement ends).
    QSet<QString> echoesPending;
    PingMap echoesSoFar;
    std::optional<QString> baselineIp;
    int checkTicks = 0;
    int checkFailures = 0;
    bool keepConnected = false;
    bool healing = false;
    int healAttempts = 0;
    bool viaProxy = false;
    // Whether viaProxy describes what the host runs: not for a connection adopted from an earlier
    // run, which nobody told us the mode of.
    bool modeKnown = false;
    // The session's figures: the exit address the latest passed exit check saw, and when the
    // connect that brought the connection up was committed (wall clock, ms since 1970); neither
    // for a connection adopted from an earlier run until its check passes (its start then
    // comes from the host).
    std::optional<QString> exitIp;
    std::optional<qint64> connectedAtMs;

    // Bumped whenever a connect or disconnect starts, so a guard result that began before it is
    // not held against the new connection.
    quint64 generation = 0;

    // The release of the line after a confirmed disconnect; nobody waits for it, but a
    // short-lived driver may before it ends.
    std::optional<QCoro::Task<void>> release;

    bool alive = true; // the frame is shown
    // The user signs out (or has): no connection may start or be remembered any more, and one
    // that a running flow brings up is taken down by that flow.
    bool signedOut = false;
    ShellHooks hooks;
    QPointer<ShellState> view;

    bool active() const;
    // `measures`, made again first if they are not those of the lines and maps held now.
    const LineMeasures& measuresNow();
    bool shown() const { return alive; }
    // A connect or disconnect by `caller` may start now.
    bool mayStartFlow(Caller caller) const {
        return !signedOut && !busy && (!healing || caller == Caller::heal);
    }

    void redraw();
    void toast(const QString& text);
    // Heal attempts, give-ups and the like, for observers such as `kesctl watch`.
    void event(const QString& kind, const QJsonObject& fields = {});
    // A step of a flow has ended (for timing a connect step by step).
    void step(const char* name) {
        event(QStringLiteral("step"), {{QStringLiteral("step"), QLatin1String(name)}});
    }
    // Replace everything by the login screen, if the frame is still shown; the frame stops.
    void goLogin();
};

using Core = std::shared_ptr<ShellCore>;

} // namespace kes
