#pragma once
// The sign-in sessions (the devices of an account), ended as a real service ends them: one
// unused for kIdleLimit is gone, and an account keeps at most kPerAccount of them (a new sign-in
// past that ends the one used longest ago). A login storm therefore holds memory for at most
// kPerAccount sessions per account, and an idle session is swept out within kSweepEvery.
#include <QHash>
#include <QList>
#include <QString>

namespace kes::dev {

struct Session {
    QString token;
    QString email;   // account key (lower case)
    qint64 deviceId; // the number the devices list shows
    qint64 createdAt;
    qint64 lastUsedAt = 0; // the sign-in, or the latest request made with the token
};

class SessionTable {
  public:
    static constexpr qint64 kIdleLimit = 30 * 86400; // seconds
    static constexpr qsizetype kPerAccount = 100;
    static constexpr qint64 kSweepEvery = 3600; // seconds between sweeps of every session

    // Adds a session (its lastUsedAt is `now`); ends the account's oldest-used one past the
    // limit and sweeps out idle ones when a sweep is due.
    void add(Session s, qint64 now);
    // The live session of `token`, counted as used at `now`; nothing for an unknown or idle one
    // (which is then gone).
    const Session* use(const QString& token, qint64 now);
    void remove(const QString& token);
    // An account's live sessions at `now`, by device number.
    QList<Session> ofAccount(const QString& email, qint64 now) const;
    bool removeDevice(const QString& email, qint64 deviceId);
    qsizetype size() const { return m_sessions.size(); }
    void clear();

  private:
    static bool idle(const Session& s, qint64 now) { return now - s.lastUsedAt >= kIdleLimit; }
    void sweep(qint64 now);

    QHash<QString, Session> m_sessions;         // by token
    QHash<QString, QList<QString>> m_byAccount; // tokens of each account
    qint64 m_lastSweep = 0;
};

} // namespace kes::dev
