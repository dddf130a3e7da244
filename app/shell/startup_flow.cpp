// The frame's start-up: its refresh, then, once a run and when the user asked for it, the
// one-tap connect with its usual dialogs and toasts.
#include "app/services/preferences.h"
#include "app/shell/auto_connect.h"
#include "app/shell/shell_flows.h"

#include <utility>

namespace kes::shell {

namespace {
bool gStartedOnce = false; // the UI thread's alone
} // namespace

QCoro::Task<> startupRefresh(Core s) {
    const bool first = !std::exchange(gStartedOnce, true);
    co_await refresh(s);
    const AutoConnectInput in{Preferences::value(QStringLiteral("auto_connect")) == QLatin1String("on"),
                              first,
                              s->shown(),
                              s->me.has_value() && !s->signedOut,
                              s->active(),
                              s->vpnState,
                              s->busy};
    if (autoConnectDue(in))
        co_await toggleConnect(s);
}

void forgetStartup() {
    gStartedOnce = false;
}

} // namespace kes::shell
