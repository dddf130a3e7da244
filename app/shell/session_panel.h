#pragma once
// The home card's live session figures while connected: the session time, the exit address the
// exit check saw, and the tunnel's down and up rates with the session's totals (through the
// fallback, whose sing-box keeps no counters we can read, "TCP 备用通道" in their place). The
// host is asked once a second, and only while the card is on screen and the connection stands;
// a text changes only when its figure does, so nothing else is redrawn.
#include "app/shell/session_rules.h"
#include "app/shell/shell_core.h"
#include "channel/vpn_contract.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace kes {

class SessionPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString exitText READ exitText NOTIFY changed)
    Q_PROPERTY(bool hasRates READ hasRates NOTIFY changed)
    Q_PROPERTY(QString downText READ downText NOTIFY changed)
    Q_PROPERTY(QString upText READ upText NOTIFY changed)
    Q_PROPERTY(QString downTotalText READ downTotalText NOTIFY changed)
    Q_PROPERTY(QString upTotalText READ upTotalText NOTIFY changed)
    Q_PROPERTY(QString channelText READ channelText NOTIFY changed)
  public:
    using Fetch = std::function<QCoro::Task<std::optional<vpn::SessionStats>>()>;
    using Clock = std::function<qint64()>; // milliseconds
    struct Sources {
        Fetch fetch;    // the host's "stats"
        Clock wallMs;   // since 1970: the session time against the connect's commit
        Clock steadyMs; // monotonic: the time between two readings of the counters
    };
    // The real host and clocks.
    static Sources realSources();

    SessionPanel(Core core, Sources sources, QObject* parent = nullptr);

    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool on);
    bool shown() const { return texts_.shown; }
    QString timeText() const { return texts_.time; }
    QString exitText() const { return texts_.exit; }
    bool hasRates() const { return texts_.hasRates; }
    QString downText() const { return texts_.down; }
    QString upText() const { return texts_.up; }
    QString downTotalText() const { return texts_.downTotal; }
    QString upTotalText() const { return texts_.upTotal; }
    QString channelText() const { return texts_.channel; }

    // The connection changed (state, busy, mode): start or stop asking, clear a gone session.
    void sync();
    // One second: the time moves, the host is asked (one question at a time).
    void tick();
    bool polling() const { return timer_.isActive(); }

  signals:
    void changed();
    void onScreenChanged();

  private:
    struct Texts {
        bool shown = false;
        QString time, exit;
        bool hasRates = false;
        QString down, up, downTotal, upTotal, channel;
        friend bool operator==(const Texts&, const Texts&) = default;
    };
    QCoro::Task<> ask();
    void take(const std::optional<vpn::SessionStats>& stats, qint64 atMs);
    void show();
    void forget();

    Core core_;
    Sources sources_;
    QTimer timer_;
    bool onScreen_ = false;
    bool asking_ = false;
    quint64 session_ = 0; // bumped when a session ends, so a late answer is dropped
    // what the host said last
    std::optional<qint64> hostStartedSec_;
    std::optional<session::Sample> last_;
    std::optional<session::Rates> rates_;
    bool counters_ = false;
    Texts texts_;
};

} // namespace kes
