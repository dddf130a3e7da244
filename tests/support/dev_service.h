#pragma once
// Runs the devservice for a test: start() launches the built binary on a free port with a state
// file, reads its first line ("<origin> <ca path>") and points this process at it through the
// environment (KES_SERVICE_ORIGIN, KES_EXTRA_CA, KES_PUBLIC_IP_ECHO_URL,
// KES_CONNECTIVITY_CHECK_URL). The control calls (fault, reset, requests, ...) are plain blocking
// HTTPS requests, so they never run the test's event loop. The destructor stops the service.
//
// Delays that a fault injects are real milliseconds inside the devservice: a test that scales a
// 12 s client limit to 120 ms asks for, say, a 130 ms delay.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kes::test {

struct DevServiceOptions {
    QString downloadsDir; // served under /downloads/ (default: the build's folder)
    QStringList extraArguments;
    QStringList launcher;       // what the binary is started under, e.g. {"ip", "netns", "exec", ns}
    bool setEnvironment = true; // export the origin, CA and echo URLs to this process
};

class DevService {
  public:
    using Options = DevServiceOptions;

    struct Reply {
        int status = 0; // 0: no answer (connection or TLS failure)
        QByteArray headers;
        QByteArray body;
        QJsonObject json() const;
        QByteArray header(const QByteArray& name) const;
    };

    static constexpr const char* demoEmail = "demo@kestrel.test";
    static constexpr const char* demoPassword = "kestrel-demo";
    static constexpr const char* capabilities = "singbox,multiproto,fallbacksafe";
    static constexpr const char* verifyCode = "123456"; // the registration code of the default state

    static QString binaryPath(); // the built devservice, e.g. for a test that starts it itself

    DevService();
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // `state` seeds the service; keys it does not name keep the built-in defaults.
    bool start(const QJsonObject& state = {}, const Options& options = {});
    void stop();
    bool isRunning() const;
    QString lastError() const { return m_error; }

    QString origin() const { return m_origin; } // https://127.0.0.1:<port>, or the --listen address
    QString caPath() const { return m_caPath; }
    quint16 port() const;
    QString url(const QString& path) const { return m_origin + path; }

    // Control endpoint. `desc` of fault(): delay_ms, status, body, content_type, method, times,
    // mode (cut | truncate | nonjson | ignore_range | range_416 | cut_at | stall_at | no_length), cut_at,
    // rate_bps, pause_ms. `path` is exact, or a prefix ending in '*'.
    bool fault(const QString& path, QJsonObject desc = {});
    bool reset(bool alsoState = false); // faults and request log; with alsoState the seed again
    QJsonArray requests(const QString& path = {}) const; // recent requests (not the control calls)
    bool patchState(const QJsonObject& changes);
    bool setTunnel(const QString& nodeId, bool up); // what the fake WireGuard reports
    bool pay(const QString& tradeNo); // presses the cashier page's pay button, as a browser would
    QString login(const QString& email = demoEmail, const QString& password = demoPassword) const; // a token

    // Bytes [first, first + count) of a resource (a generated package, a download), fetched with
    // Range; e.g. to write the partial file of an interrupted download.
    QByteArray slice(const QByteArray& target, qint64 first, qint64 count) const;

    // One blocking HTTPS request to the service; `target` is sent as given (already escaped).
    Reply call(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
               const QList<QPair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 15000) const;

  private:
    bool control(const QByteArray& target, const QJsonObject& body);

    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_dir;
    QString m_origin;
    QString m_caPath;
    QString m_error;
};

} // namespace kes::test
