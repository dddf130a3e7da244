#pragma once
// What the service knows: accounts, sign-in sessions (the devices of an account), nodes, plans,
// orders, the published version and its packages, and which node's tunnel the fake WireGuard
// reports up. Seeded from a JSON document; every key left out gets the built-in default.
#include "devservice/session_table.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kes::dev {

struct Order {
    QString tradeNo;
    QString email;
    QString planId;
    bool paid = false;
    qint64 createdAt = 0;
};

struct Package {
    QString file; // served at /updates/<file>
    qint64 size = 0;
    quint64 seed = 0;
    QJsonObject fault;     // installed as a lasting fault of its path
    bool noLength = false; // served without Content-Length (the body ends when the connection closes)

    static Package fromJson(const QJsonObject& o);
};

class ServiceState {
  public:
    // Seeds from `seed`; keys it lacks take the defaults. Gives false with a reason for a seed
    // whose parts have the wrong shape.
    bool load(const QJsonObject& seed, QString* error);
    static QJsonObject defaults();
    // Replaces "nodes", "plans", "version", "packages", "verify_code" when given, and merges
    // each record of "accounts" into the account of its e-mail address (or adds it).
    bool patch(const QJsonObject& changes, QString* error);

    // accounts and sessions
    QJsonObject* account(const QString& email);
    QString addSession(const QString& email);
    // The live session of `token`, which counts as used now; nothing once it has ended.
    const Session* useSession(const QString& token);
    void removeSession(const QString& token);
    QList<Session> sessionsOf(const QString& email) const;
    qsizetype sessionCount() const { return m_sessions.size(); }
    bool removeDevice(const QString& email, qint64 deviceId);
    bool registerAccount(const QString& email, const QString& password, const QString& inviteCode);
    bool inviteCodeExists(const QString& code) const;
    static bool isActive(const QJsonObject& account, qint64 now);
    QString verifyCode() const { return m_verifyCode; }
    QJsonObject demo() const { return m_demo; }

    // nodes
    const QJsonArray& nodes() const { return m_nodes; }
    std::optional<QJsonObject> node(const QString& id) const;
    static QString idText(const QJsonValue& v);

    // plans and orders
    const QJsonArray& plans() const { return m_plans; }
    std::optional<QJsonObject> plan(const QString& id) const;
    Order& addOrder(const QString& email, const QString& planId);
    Order* order(const QString& tradeNo);
    bool pay(const QString& tradeNo);

    // version and packages
    const QJsonObject& version() const { return m_version; }
    const QList<Package>& packages() const { return m_packages; }
    const Package* package(const QString& file) const;

    // tunnels reported by the fake WireGuard, latest last
    void setTunnel(const QString& nodeId, bool up);
    std::optional<QString> upTunnel() const;
    QJsonArray tunnels() const;

    // The service's clock (seconds since 1970), which the control endpoint can move forward so
    // that a test sees sessions and memberships end without waiting for them.
    qint64 now() const;
    void advanceClock(qint64 seconds) { m_clockAhead += seconds; }

  private:
    bool loadAccounts(const QJsonValue& v, QString* error);

    QHash<QString, QJsonObject> m_accounts;
    QStringList m_accountOrder;
    SessionTable m_sessions;
    qint64 m_nextDevice = 1;
    QJsonArray m_nodes;
    QJsonArray m_plans;
    QHash<QString, Order> m_orders;
    QJsonObject m_version;
    QList<Package> m_packages;
    QJsonArray m_seedPackages;
    QStringList m_tunnels;
    QString m_verifyCode;
    QJsonObject m_demo;
    qint64 m_clockAhead = 0;
};

} // namespace kes::dev
