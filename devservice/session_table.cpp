#include "devservice/session_table.h"

#include <algorithm>

namespace kes::dev {

void SessionTable::add(Session s, qint64 now) {
    if (now - m_lastSweep >= kSweepEvery)
        sweep(now);
    remove(s.token); // a seeded token given twice: the later one counts
    QList<QString>& tokens = m_byAccount[s.email];
    while (tokens.size() >= kPerAccount) {
        const auto oldest =
            std::min_element(tokens.cbegin(), tokens.cend(), [this](const QString& a, const QString& b) {
                return m_sessions.value(a).lastUsedAt < m_sessions.value(b).lastUsedAt;
            });
        m_sessions.remove(*oldest);
        tokens.erase(oldest);
    }
    s.lastUsedAt = now;
    tokens.append(s.token);
    m_sessions.insert(s.token, std::move(s));
}

const Session* SessionTable::use(const QString& token, qint64 now) {
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    if (idle(*it, now)) {
        remove(token);
        return nullptr;
    }
    it->lastUsedAt = now;
    return &it.value();
}

void SessionTable::remove(const QString& token) {
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return;
    auto account = m_byAccount.find(it->email);
    if (account != m_byAccount.end()) {
        account->removeOne(token);
        if (account->isEmpty())
            m_byAccount.erase(account);
    }
    m_sessions.erase(it);
}

QList<Session> SessionTable::ofAccount(const QString& email, qint64 now) const {
    QList<Session> out;
    for (const QString& token : m_byAccount.value(email)) {
        const Session s = m_sessions.value(token);
        if (!idle(s, now))
            out.append(s);
    }
    std::sort(out.begin(), out.end(),
              [](const Session& a, const Session& b) { return a.deviceId < b.deviceId; });
    return out;
}

bool SessionTable::removeDevice(const QString& email, qint64 deviceId) {
    for (const QString& token : m_byAccount.value(email))
        if (m_sessions.value(token).deviceId == deviceId) {
            remove(token);
            return true;
        }
    return false;
}

void SessionTable::clear() {
    m_sessions.clear();
    m_byAccount.clear();
    m_lastSweep = 0;
}

void SessionTable::sweep(qint64 now) {
    m_lastSweep = now;
    QList<QString> gone;
    for (const Session& s : std::as_const(m_sessions))
        if (idle(s, now))
            gone.append(s.token);
    for (const QString& token : gone)
        remove(token);
}

} // namespace kes::dev
