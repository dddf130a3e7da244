#pragma once
// The real-tunnel road's rig, inside the namespaces that netns_rig.sh made: this process runs in
// the client's namespace, the devservice and the node's WireGuard peer (wireguard-go) in the
// node's. kesctl runs here too, with the stand-in's tunnel service in its real mode, so a
// connect brings up a real interface "kestrel" and the echo sees where the traffic went.
#include "tests/support/dev_service.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace kes::test {

struct KesctlRun {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QJsonObject last() const { return lines.isEmpty() ? QJsonObject() : lines.last(); }
    QStringList toasts() const;
};

// Reads the JSON lines of a running kesctl into `seen` until one satisfies `done`; false when
// the program ends or `limitMs` passes first.
bool readJsonLinesUntil(QProcess& p, QList<QJsonObject>& seen,
                        const std::function<bool(const QJsonObject&)>& done, int limitMs);

class TunnelRig {
  public:
    // Why the road cannot run in this process (not started by netns_rig.sh), or empty.
    static QString unavailable();

    TunnelRig();
    ~TunnelRig();
    bool start(); // the service in the node's namespace, kesctl signed in
    QString error() const { return error_; }

    // The addresses of the rig.
    static QString clientAddress(); // the client's own (veth)
    static QString exitAddress();   // the node's exit, seen through the tunnel

    // The lines of the service, all on the node: "wg-1" (a sound line), "wrongkey-1" (its conf
    // names another key than the node's), "badaddr-1" (an Address the interface refuses),
    // "badmtu-1" (an MTU out of range).
    static QJsonObject nodesState(const QString& nodeKey, const QString& otherKey);

    // The node's peer: it learns the key the service hands this device (as a node is told by
    // its service) and runs wireguard-go with its own key.
    bool startNode();
    void stopNode(); // the node drops every tunnel at once
    // Only the sound line is offered (true), so self-healing has no other line to move to; or
    // all of them again.
    bool offerOnlySoundLine(bool only);

    // The client's veth goes down (its routes with it), or comes up again with its default
    // route back, as the system's network manager gives it on a link that returns.
    bool setClientLink(bool up);
    // The service, as the client reaches it (through the tunnel while one is up).
    QString serviceOrigin() const { return dev_.origin(); }
    QString serviceCa() const { return dev_.caPath(); }

    KesctlRun kesctl(const QStringList& args);
    // A long-running kesctl (watch); its output read by the caller. `extra` is put over its
    // environment.
    std::unique_ptr<QProcess> startKesctl(const QStringList& args, const QProcessEnvironment& extra = {});

    // What the client's namespace still holds of a tunnel: empty when nothing.
    QStringList leftovers();
    // The lines the stand-in's programs wrote to their log.
    QString standinLog() const;

  private:
    bool runIn(const QStringList& command, const QByteArray& input = {}, QByteArray* output = nullptr);
    QProcessEnvironment kesctlEnvironment() const;

    QTemporaryDir root_;
    DevService dev_;
    QJsonObject nodes_;  // what the service offers
    QString serverKey_;  // the node's private key of its good lines
    QString clientPeer_; // "PublicKey = …\nAllowedIPs = …\n" of the device's key, for the node
    std::unique_ptr<QProcess> node_;
    QString error_;
};

} // namespace kes::test
