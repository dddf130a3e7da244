#include "tools/kesctl/signed_in.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"

#include <QJsonArray>

namespace kesctl {

QCoro::Task<QJsonObject> loadSignedIn(kes::Core core) {
    const QJsonObject me = co_await kes::Api::meReply();
    if (!kes::reply::isOk(me))
        co_return me;
    const auto nodes = co_await kes::Api::nodes();
    core->me = me;
    core->nodes.clear();
    if (nodes)
        for (const QJsonValue& n : nodes->value(QLatin1String("nodes")).toArray())
            if (n.isObject())
                core->nodes << n.toObject();
    core->currentId = kes::Store::currentNode();
    co_return me;
}

} // namespace kesctl
