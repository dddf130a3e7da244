// The two user actions of the connection: the one-tap connect or disconnect, and the pick of a line.
#include "app/shell/shell_flows.h"

namespace kes::shell {

QCoro::Task<> toggleConnect(Core s) {
    if (!s->mayStartFlow(Caller::user))
        co_return;
    if (s->vpnState == VpnState::connected) {
        co_await disconnect(s);
        co_return;
    }
    std::optional<QString> node;
    if (s->autoMode) {
        co_await refreshNodes(s);
        if (s->probes.isEmpty() && !s->pinging)
            co_await pingAll(s);
        node = fastestNode(*s);
    } else {
        node = s->currentId ? s->currentId : fastestNode(*s);
    }
    if (!node) {
        s->toast(QStringLiteral("暂无可用线路，请稍后重试"));
        co_return;
    }
    co_await connect(s, *node);
}

QCoro::Task<> pick(Core s, QString nodeId) {
    if (!s->active()) {
        s->tab = Page::Purchase;
        s->redraw();
        co_return;
    }
    if (!s->mayStartFlow(Caller::user))
        co_return;
    if (s->autoMode) {
        s->autoMode = false; // a manual pick ends the automatic choice
        s->redraw();
    }
    if (s->vpnState == VpnState::connected && s->currentId == nodeId)
        co_return;
    co_await connect(s, nodeId);
}

} // namespace kes::shell
