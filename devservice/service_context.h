#pragma once
// Everything the routes share: the state, the injected faults, the request log and where the
// service lives.
#include "devservice/fault_table.h"
#include "devservice/request_log.h"
#include "devservice/service_state.h"
#include "devservice/wireguard_conf.h"

#include <QHash>
#include <QJsonObject>

namespace kes::dev {

struct ServiceContext {
    ServiceState state;
    QJsonObject seed; // what `state` was loaded from, for resets
    FaultTable faults;
    RequestLog log;
    QString origin;       // https://127.0.0.1:<port>
    QString downloadsDir; // component downloads, may be empty

    // keys handed out: per device id (client side) and per node id (server side)
    QHash<QString, KeyPair> clientKeys;
    QHash<QString, int> clientAddresses;
    QHash<QString, KeyPair> nodeKeys;
    // digests of generated packages, computed once
    QHash<QString, QPair<QByteArray, QByteArray>> packageDigests; // file -> (md5, sha256)

    void installPackageFaults();
};

} // namespace kes::dev
