// Loading the user record and the lines, and reconciling with what the host runs.
#include "app/shell/shell_flows.h"

#include "app/services/api.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/status_mapping.h"

#include <QJsonArray>

namespace kes::shell {

namespace {
NodeList nodeList(const std::optional<QJsonObject>& reply) {
    return reply ? NodeList::fromReply(*reply) : NodeList();
}
} // namespace

QCoro::Task<> refresh(Core s) {
    const quint64 generation = s->generation;
    const auto me = co_await Api::me();
    if (!s->shown())
        co_return;
    if (!me) {
        s->goLogin(); // the stored token stays; the login screen decides
        co_return;
    }
    const auto nodes = co_await Api::nodes();
    const std::optional<QString> stored = Store::currentNode();
    if (!s->shown())
        co_return;
    // A connect or disconnect that began meanwhile owns the line and what the host runs; the
    // store does not know its line yet, so reconciling now would take it away or tear it down.
    const auto flowStarted = [&] { return s->busy || s->generation != generation; };
    s->me = *me;
    s->nodes = nodeList(nodes);
    if (!flowStarted())
        s->currentId = stored;
    s->redraw();

    if (flowStarted()) {
        // nothing to reconcile
    } else if (!stored) {
        // A tunnel the client does not remember is taken down.
        if (statusSaysConnected(co_await Vpn::status()) && !flowStarted())
            co_await Vpn::disconnect();
    } else {
        co_await syncVpnStatus(s);
        if (s->vpnState == VpnState::connected && !s->signedOut)
            s->keepConnected = true; // the guard takes over a connection that outlived the client
    }
    pingAll(s);
}

QCoro::Task<> refreshNodes(Core s) {
    const auto reply = co_await Api::nodes();
    const NodeList nodes = nodeList(reply);
    if (nodes.isEmpty() || !s->shown())
        co_return;
    s->nodes = nodes;
    s->redraw();
}

} // namespace kes::shell
