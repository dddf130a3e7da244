// devservice: the whole service API on loopback over HTTPS, for development and tests.
//   devservice [--port N] [--listen ADDRESS] [--state FILE] [--ca-dir DIR] [--downloads DIR]
//              [--exit-with-stdin]
// The first line on stdout is "<origin> <path of the CA certificate>"; the rest goes to stderr.
#include "devservice/dev_ca.h"
#include "devservice/dispatcher.h"
#include "devservice/tls_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kes::dev;

namespace {

void quitOnSignal(int) {
    QCoreApplication::quit();
}

bool readSeed(const QString& path, QJsonObject* seed, QString* error) {
    if (path.isEmpty())
        return true;
    QFile f(path);
    if (!f.exists())
        return true; // no file yet: the built-in state
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return false;
    }
    const QByteArray data = f.readAll();
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = path + ": not a JSON object (" + err.errorString() + ")";
        return false;
    }
    *seed = doc.object();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("devservice");

    QCommandLineParser cli;
    cli.setApplicationDescription("Kestrel local test service (HTTPS on 127.0.0.1 by default)");
    cli.addHelpOption();
    const QCommandLineOption port("port", "port to listen on (default: 8443), 0 for any free one", "N",
                                  "8443");
    // Another address than loopback is for a test's own network namespaces, where the client
    // reaches the service through a veth pair or a tunnel.
    const QCommandLineOption listen("listen", "IPv4 address to listen on", "ADDRESS", "127.0.0.1");
    const QCommandLineOption state("state", "JSON file that seeds accounts, nodes, plans, version", "FILE");
    const QCommandLineOption caDir("ca-dir", "folder of the dev CA and server certificate", "DIR",
                                   QCoreApplication::applicationDirPath() + "/dev-ca");
    const QCommandLineOption downloads("downloads", "folder served under /downloads/", "DIR",
                                       QCoreApplication::applicationDirPath() + "/downloads");
    const QCommandLineOption exitWithStdin("exit-with-stdin", "end when standard input closes (parent gone)");
    cli.addOptions({port, listen, state, caDir, downloads, exitWithStdin});
    cli.process(app);

    QTextStream err(stderr);
    auto fail = [&](const QString& message) {
        err << "devservice: " << message << Qt::endl;
        return 2;
    };

    bool portOk = false;
    const int portNumber = cli.value(port).toInt(&portOk);
    if (!portOk || portNumber < 0 || portNumber > 65535)
        return fail("bad --port");
    const QHostAddress address(cli.value(listen));
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return fail("bad --listen (an IPv4 address)");
    const QString host = address.toString();
    // The build's shared CA folder stays the loopback one; another address gets a folder of its own.
    QString caFolder = cli.value(caDir);
    if (!cli.isSet(caDir) && !address.isLoopback())
        caFolder += "-" + host;

    ServiceContext context;
    QString error;
    if (!readSeed(cli.value(state), &context.seed, &error))
        return fail(error);
    if (!context.state.load(context.seed, &error))
        return fail("state: " + error);
    context.installPackageFaults();
    const QString dl = cli.value(downloads);
    context.downloadsDir = QDir(dl).exists() ? QDir(dl).absolutePath() : QString();

    DevCertificates certs;
    if (!loadOrCreateCertificates(QDir(caFolder).absolutePath(), &certs, &error, host))
        return fail(error);

    Dispatcher dispatcher(context);
    TlsServer server(certs.server, certs.serverKey,
                     [&dispatcher](const HttpRequest& r, HttpConnection* c) { dispatcher.handle(r, c); });
    if (!server.listen(address, static_cast<quint16>(portNumber))) {
        if (server.serverError() == QAbstractSocket::AddressInUseError)
            return fail("port " + QString::number(portNumber) + " on " + host +
                        " is in use (another devservice?): stop what listens there, or choose another "
                        "port with --port (0: any free one)");
        return fail("cannot listen on " + host + ":" + QString::number(portNumber) + ": " +
                    server.errorString());
    }
    context.origin = "https://" + host + ":" + QString::number(server.serverPort());

    std::printf("%s %s\n", qPrintable(context.origin), qPrintable(QDir::toNativeSeparators(certs.caPath)));
    std::fflush(stdout);
    const QJsonObject demo = context.state.demo();
    err << "devservice: listening on " << context.origin << Qt::endl;
    if (!demo.isEmpty())
        err << "devservice: demo account " << demo.value("email").toString() << " / "
            << demo.value("password").toString() << Qt::endl;
    if (context.downloadsDir.isEmpty())
        err << "devservice: no downloads folder (" << dl << "), /downloads/ answers 404" << Qt::endl;

    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    QSocketNotifier* stdinWatch = nullptr;
    if (cli.isSet(exitWithStdin)) {
        stdinWatch = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(stdinWatch, &QSocketNotifier::activated, &app, [] {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                QCoreApplication::quit();
        });
    }
    return app.exec();
}
