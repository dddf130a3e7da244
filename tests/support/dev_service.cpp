/*
 * Runs a local HTTPS service as a child process and talks to it for tests. start() writes the
 * state file, launches the binary and reads the origin and CA path from its first output line;
 * call() needs both, so it comes after a successful start(). Requests are blocking, each on a new
 * TLS connection. The control methods go through control(), which turns a reply into a bool and
 * leaves the reason in m_error, while the reading methods return empty values on failure.
 */
#include "tests/support/dev_service.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace kes::test {

// A body that is not a JSON object, or no body at all, gives an empty object, so callers can chain
// value() without checks.
QJsonObject DevService::Reply::json() const {
    return QJsonDocument::fromJson(body).object();
}

// The first match wins and case is ignored. Splitting at '\n' leaves a '\r' on the line, which
// trimmed() removes from the value.
QByteArray DevService::Reply::header(const QByteArray& name) const {
    for (const QByteArray& line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

DevService::DevService() = default;

QString DevService::binaryPath() {
    return QStringLiteral(KES_DEVSERVICE_PATH);
}

DevService::~DevService() {
    stop();
}

// False both before start() and after the process has ended by itself while m_process still holds
// it.
bool DevService::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

quint16 DevService::port() const {
    return static_cast<quint16>(QUrl(m_origin).port());
}

bool DevService::start(const QJsonObject& state, const Options& options) {
    // A second start() replaces the running service, so nothing from the old process outlives its
    // new state file.
    stop();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = "no temporary folder";
        return false;
    }
    const QString statePath = m_dir.filePath("state.json");
    QFile f(statePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = "cannot write " + statePath;
        return false;
    }
    f.write(QJsonDocument(state).toJson());
    // Closing flushes the file, so the child finds the whole state when it reads it.
    f.close();

    // Port 0 leaves the choice of port to the service, which is why the origin is learned from its
    // output.
    QStringList args{"--port", "0", "--state", statePath, "--exit-with-stdin"};
    if (!options.downloadsDir.isEmpty())
        args << "--downloads" << options.downloadsDir;
    args << options.extraArguments;
    m_process = std::make_unique<QProcess>();
    if (options.launcher.isEmpty()) {
        m_process->setProgram(binaryPath());
    } else {
        m_process->setProgram(options.launcher.first());
        // A launcher wraps the binary: {"strace", "-f"} runs strace with -f, the binary's path,
        // then --port 0 and the rest.
        args = options.launcher.mid(1) + QStringList{binaryPath()} + args;
    }
    m_process->setArguments(args);
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = "devservice does not start: " + m_process->errorString();
        m_process.reset();
        return false;
    }
    // the first start of a build makes the dev CA with openssl, which takes a moment
    const QDeadlineTimer deadline(60000);
    // Waits in slices of at most a second, until a whole line is there, the process ends or the
    // deadline passes.
    while (!m_process->canReadLine() && m_process->state() == QProcess::Running && !deadline.hasExpired())
        m_process->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
    const QList<QByteArray> first = m_process->readLine().trimmed().split(' ');
    if (first.size() != 2 || !first[0].startsWith("https://")) {
        // Standard error is read before stop(), which destroys the process and its buffers.
        m_error =
            "devservice gave no origin line: " + QString::fromLocal8Bit(m_process->readAllStandardError());
        stop();
        return false;
    }
    m_origin = QString::fromUtf8(first[0]);
    m_caPath = QString::fromUtf8(first[1]);
    // These variables apply to the whole test process and stay set after stop().
    if (options.setEnvironment) {
        qputenv("KES_SERVICE_ORIGIN", m_origin.toUtf8());
        qputenv("KES_EXTRA_CA", m_caPath.toUtf8());
        qputenv("KES_PUBLIC_IP_ECHO_URL", (m_origin + "/_pub/ip").toUtf8());
        qputenv("KES_CONNECTIVITY_CHECK_URL", (m_origin + "/_pub/generate_204").toUtf8());
    }
    return true;
}

// Asks ever more firmly: closed input, terminate, then kill, with up to 3 seconds for each. Does
// nothing without a process, so repeated calls are fine.
void DevService::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the service ends when its standard input closes
        if (!m_process->waitForFinished(3000)) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
    }
    m_process.reset();
}

// Status stays 0 when the connection, the handshake or the header block fails. One deadline covers
// the handshake and the reading together.
DevService::Reply DevService::call(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                                   const QList<QPair<QByteArray, QByteArray>>& headers, int timeoutMs) const {
    Reply reply;
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // This replaces the default CA list, so only certificates from the service's own CA file can
    // verify it.
    config.setCaCertificates(QSslCertificate::fromPath(m_caPath));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(config);
    const QDeadlineTimer deadline(timeoutMs);
    const QString host = QUrl(m_origin).host();
    socket.connectToHostEncrypted(host, port());
    if (!socket.waitForEncrypted(static_cast<int>(deadline.remainingTime())))
        return reply;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host.toLatin1() + ":" +
                         QByteArray::number(port()) + "\r\nConnection: close\r\n";
    for (const auto& h : headers)
        request += h.first + ": " + h.second + "\r\n";
    // An empty POST still states its length, as pay() does with "Content-Length: 0".
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray raw;
    // "Connection: close" makes the server's hang-up mark the end of the reply: the wait then
    // fails and the loop ends.
    while (!deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        raw += socket.readAll();
    }
    raw += socket.readAll();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    const QByteArray head = raw.left(end);
    // "HTTP/1.1 206 Partial Content" splits so that field 1 gives 206; a missing or non-numeric
    // field gives 0.
    const QList<QByteArray> status = head.left(head.indexOf("\r\n")).split(' ');
    reply.status = status.value(1).toInt();
    reply.headers = head.mid(head.indexOf("\r\n") + 2);
    reply.body = raw.mid(end + 4);
    return reply;
}

// Only a 200 counts as success. On failure m_error holds the target, status and body, with status
// 0 when no reply came.
bool DevService::control(const QByteArray& target, const QJsonObject& body) {
    const Reply r = call("POST", target, QJsonDocument(body).toJson(QJsonDocument::Compact),
                         {{"Content-Type", "application/json"}});
    if (r.status != 200) {
        m_error =
            QString::fromUtf8(target) + ": " + QString::number(r.status) + " " + QString::fromUtf8(r.body);
        return false;
    }
    return true;
}

// desc is taken by value, so adding the path leaves the caller's object unchanged and one
// description can serve several paths.
bool DevService::fault(const QString& path, QJsonObject desc) {
    desc["path"] = path;
    return control("/_dev/fault", desc);
}

bool DevService::reset(bool alsoState) {
    return control("/_dev/reset", QJsonObject{{"state", alsoState}});
}

bool DevService::patchState(const QJsonObject& changes) {
    return control("/_dev/state", changes);
}

bool DevService::setTunnel(const QString& nodeId, bool up) {
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    return control("/_dev/tunnel/" + QUrl::toPercentEncoding(nodeId), QJsonObject{{"up", up}});
}

bool DevService::pay(const QString& tradeNo) {
    // What the cashier page's button sends; nothing else marks an order paid.
    const Reply r = call("POST", "/pay/" + QUrl::toPercentEncoding(tradeNo), {},
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    // A 200 alone is not enough; the returned page must also carry the paid marker.
    return r.status == 200 && r.body.contains("id=\"paid\"");
}

// An empty path asks for the unfiltered list. A failed call also gives an empty array, so it looks
// like no requests.
QJsonArray DevService::requests(const QString& path) const {
    QByteArray target = "/_dev/requests";
    if (!path.isEmpty())
        target += "?path=" + QUrl::toPercentEncoding(path);
    return call("GET", target).json().value("requests").toArray();
}

QByteArray DevService::slice(const QByteArray& target, qint64 first, qint64 count) const {
    if (count <= 0)
        return {};
    // Range ends are inclusive: first 100 and count 50 give "bytes=100-149".
    const QByteArray range =
        "bytes=" + QByteArray::number(first) + "-" + QByteArray::number(first + count - 1);
    const Reply r = call("GET", target, {}, {{"Range", range}}, 60000);
    // A 200 would mean the range was ignored and the whole file sent, so anything but 206 gives an
    // empty result.
    return r.status == 206 ? r.body : QByteArray();
}

// Returns an empty string when the login is refused or the reply has no token; m_error is not
// touched.
QString DevService::login(const QString& email, const QString& password) const {
    const QJsonObject body{{"email", email}, {"password", password}};
    const Reply r = call("POST", "/api/login", QJsonDocument(body).toJson(QJsonDocument::Compact),
                         {{"Content-Type", "application/json"}, {"X-Client-Capabilities", capabilities}});
    return r.json().value("token").toString();
}

} // namespace kes::test
